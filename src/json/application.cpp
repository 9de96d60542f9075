#include "json/application.h"

#include "json/json.h"

namespace vesk::json {

std::string ToJSONbytes(const models::Application& a) {
  std::string out;
  (void)Marshal(a, out);  // on failure out stays empty, which is the answer
  return out;
}

}  // namespace vesk::json
