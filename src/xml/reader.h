// A pull reader of one XML document, straight from the body's bytes: no
// tree is built and nothing is copied until a caller decodes a piece of
// text. It checks what makes a document well-formed as far as decoding
// needs it: names, attribute syntax, matching end tags, references, and the
// closing of comments, CDATA sections and processing instructions.
//
// Each step answers false when the document is not well-formed; error()
// then tells why and where. The reader runs once per tag and per piece of
// text, so its steps answer a plain flag rather than an Error value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vesk::xml {

class Reader {
 public:
  enum class Kind { kStart, kEnd, kText, kCData };

  // Only the fields of the token's kind are set.
  struct Token {
    Kind kind = Kind::kText;
    std::string_view name;   // kStart, kEnd: the qualified name
    std::string_view attrs;  // kStart: the attributes' text, already checked
    std::string_view text;   // kText: as written (see plain); kCData: its content
    bool plain = true;       // kText: holds no reference and no carriage return
  };

  explicit Reader(std::string_view body) : s_(body) {}

  // Skips the prolog (declaration, comments, processing instructions, a
  // document type) and reads the root element's start tag.
  bool Root(Token& root);
  // The next token inside the open elements: a child's start tag, text,
  // CDATA or the end tag of the innermost open element (also for an
  // empty-element tag). Comments and processing instructions are skipped.
  // Called only while an element is open: not after the root's end tag.
  bool Next(Token& t);
  // After the root's end tag: only white space, comments and processing
  // instructions may follow.
  bool Finish();

  const Error& error() const { return error_; }

 private:
  bool Fail(std::string_view what);  // records the error at the current offset
  bool StartTag(Token& t);
  bool EndTag(Token& t);
  bool Markup(Token& t, bool& skipped);
  bool Text(Token& t);
  bool SkipPast(std::string_view terminator, std::string_view what);
  bool SkipDoctype();
  // Skips white space, comments and processing instructions outside the
  // root; the document type too when doctype is set.
  bool SkipMisc(bool doctype);
  size_t NameEnd(size_t from) const;

  std::string_view s_;
  size_t pos_ = 0;
  std::vector<std::string_view> open_;  // names of the open elements, innermost last
  bool close_pending_ = false;          // an empty-element tag still owes its end
  Error error_;
};

// The attributes of a start tag, in order, with their values as written.
class AttributeList {
 public:
  explicit AttributeList(std::string_view attrs) : s_(attrs) {}
  bool Next(std::string_view& name, std::string_view& raw_value);

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// Appends text (as written) with references decoded and line ends ("\r\n",
// "\r") made "\n". The text must come from the Reader, which checked it.
void AppendText(std::string_view raw, std::string& out);
// Appends CDATA content with line ends made "\n".
void AppendCData(std::string_view raw, std::string& out);
// Like AppendText for an attribute value, where white space written as such
// becomes blanks (a line end one blank); referenced characters stay.
void AppendAttributeValue(std::string_view raw, std::string& out);

}  // namespace vesk::xml
