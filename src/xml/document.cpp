/*
 * Parses body into doc after converting it to UTF-8 and checking its characters, stopping at the
 * first step that fails.
 */
#include "xml/document.h"

#include <string>

#include "xml/characters.h"
#include "xml/encoding.h"

namespace vesk::xml {

Error ParseDocument(std::string_view body, pugi::xml_document& doc) {
  // Must outlive the parse, since text may point into it.
  std::string converted;
  const Result<std::string_view> text = AsUTF8(body, converted);
  if (!text.ok()) return text.error();
  if (Error err = CheckCharacters(*text)) return err;
  const pugi::xml_parse_result r = doc.load_buffer(text->data(), text->size(), kParseOptions, pugi::encoding_utf8);
  if (r) return Error();
  std::string msg = "xml: ";
  msg += r.description();
  msg += " at offset ";
  msg += std::to_string(r.offset);
  return Error::New(std::move(msg));
}

}  // namespace vesk::xml
