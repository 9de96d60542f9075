// The token level of the writer: start and end tags, text, character-data
// sections, comments and raw text, with the indentation rules and the check
// that every end tag closes the innermost open element.
//
// Indentation (nothing at all when prefix and indent are both empty): a start
// tag or comment begins a new line (except at the very start of the output)
// with the prefix and the indent once per depth; an end tag does too, unless
// only text was written since the matching start tag, so that an element
// holding only text stays on one line. No line break follows the last tag.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nxml/buffer.h"
#include "nxml/name.h"

namespace vesk::nxml::detail {

struct Attr {
  Name name;  // the namespace of an attribute is not written
  std::string value;
};

class Printer {
 public:
  Printer(std::string_view prefix, std::string_view indent) : prefix_(prefix), indent_(indent) {}

  // The names must outlive the printer: open elements are kept by view.
  Error Start(const Name& name, std::span<const Attr> attrs);
  Error End(const Name& name);
  void Text(std::string_view text);   // escaped
  void CData(std::string_view text);  // nothing for an empty text
  Error Comment(std::string_view text);  // nothing for an empty text
  void Raw(std::string_view text);
  std::string Take() { return out_.Take(); }

 private:
  void Indent(int delta);

  Buffer out_;
  std::string_view prefix_;
  std::string_view indent_;
  int depth_ = 0;
  bool just_opened_ = false;  // a start tag was the last thing written but text
  bool first_line_ = true;    // nothing has been written yet
  std::vector<Name> open_;
};

}  // namespace vesk::nxml::detail
