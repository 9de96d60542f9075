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

}  // namespace vesk::xml
