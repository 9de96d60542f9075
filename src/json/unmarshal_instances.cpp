// The reader, compiled once for every listed type.
#include "json/decode.h"

namespace vesk::json {

#define VESK_JSON_INSTANTIATE(T) template Error Unmarshal<T>(std::string_view text, T & v);
VESK_JSON_TYPES(VESK_JSON_INSTANTIATE)
#undef VESK_JSON_INSTANTIATE

}  // namespace vesk::json
