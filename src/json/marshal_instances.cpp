// The writer, compiled once for every listed type.
#include "json/encode.h"

namespace vesk::json {

#define VESK_JSON_INSTANTIATE(T) template Error Marshal<T>(const T& v, std::string& out);
VESK_JSON_TYPES(VESK_JSON_INSTANTIATE)
#undef VESK_JSON_INSTANTIATE

}  // namespace vesk::json
