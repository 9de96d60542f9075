#include "xml/document.h"

#include <string>

namespace vesk::xml {

Error ParseDocument(std::string_view body, pugi::xml_document& doc) {
  const pugi::xml_parse_result r = doc.load_buffer(body.data(), body.size(), kParseOptions, pugi::encoding_utf8);
  if (r) return Error();
  std::string msg = "xml: ";
  msg += r.description();
  msg += " at offset ";
  msg += std::to_string(r.offset);
  return Error::New(std::move(msg));
}

std::string_view LocalName(const char* qualified) {
  const std::string_view name(qualified);
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace vesk::xml
