#include "httpserver/answer.h"

#include <string>

namespace vesk::http {

// Messages are fixed texts of this library, so they need no JSON escaping.
void Answer(Response& res, int status, std::string_view message) {
  res.status = status;
  res.parts.clear();
  res.keep.reset();
  res.source.reset();
  res.body = std::string(R"({"message":")").append(message).append("\"}\n");
  res.Set("Content-Type", "application/json; charset=UTF-8");
}

}  // namespace vesk::http
