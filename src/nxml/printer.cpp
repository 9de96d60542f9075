/*
 * Writes XML tokens into a buffer while keeping a stack of open names and a depth for indentation.
 * Start pushes a name, and End pops it only after matching it against the top, so a mismatch is
 * reported rather than written. Unless prefix and indent are both empty, Indent puts each start
 * tag, comment and end tag on a line of its own, except that an end tag directly after its start
 * tag stays on the same line. Text and CData never indent, so element text follows its start tag
 * directly.
 */
#include "nxml/printer.h"

#include "nxml/errors.h"
#include "nxml/escape.h"

namespace vesk::nxml::detail {

void Printer::Indent(int delta) {
  // With no prefix and no indent everything stays on one line, and depth is not tracked.
  if (prefix_.empty() && indent_.empty()) return;
  if (delta < 0) {
    --depth_;
    if (just_opened_) {
      just_opened_ = false;
      return;
    }
  }
  // A comment counts as content too: its element's end tag gets a line of its own.
  just_opened_ = false;
  // No break before the first line, so the output never starts with a newline.
  if (!first_line_) out_.Append('\n');
  first_line_ = false;
  out_.Append(prefix_);
  for (int i = 0; i < depth_; ++i) out_.Append(indent_);
  if (delta > 0) {
    ++depth_;
    just_opened_ = true;
  }
}

Error Printer::Start(const Name& name, std::span<const Attr> attrs) {
  if (name.local.empty()) return ErrStartWithoutName();
  open_.push_back(name);
  Indent(1);
  out_.Append('<');
  out_.Append(name.local);
  if (!name.space.empty()) {
    // A namespace is written as a default xmlns attribute on the element itself.
    out_.Append(" xmlns=\"");
    AppendEscaped(out_, name.space);
    out_.Append('"');
  }
  for (const Attr& a : attrs) {
    out_.Append(' ');
    out_.Append(a.name.local);
    out_.Append("=\"");
    AppendEscaped(out_, a.value);
    out_.Append('"');
  }
  out_.Append('>');
  return {};
}

Error Printer::End(const Name& name) {
  if (name.local.empty()) return ErrEndWithoutName();
  if (open_.empty()) return ErrEndWithoutStart(name.local);
  const Name& top = open_.back();
  // Local names are compared first, which decides which of the two mismatch errors is reported.
  if (top.local != name.local) return ErrEndMismatch(name.local, top.local);
  if (top.space != name.space) return ErrEndMismatchNamespace(name.local, name.space, top.local, top.space);
  open_.pop_back();
  Indent(-1);
  out_.Append("</");
  out_.Append(name.local);
  out_.Append('>');
  return {};
}

void Printer::Text(std::string_view text) { AppendEscaped(out_, text); }

void Printer::CData(std::string_view text) {
  if (text.empty()) return;
  constexpr std::string_view kEnd = "]]>";
  out_.Append("<![CDATA[");
  // A "]]>" inside the text ends one section after "]]" and starts the next with ">".
  for (auto at = text.find(kEnd); at != std::string_view::npos; at = text.find(kEnd)) {
    out_.Append(text.substr(0, at));
    // For example, "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>.
    out_.Append("]]]]><![CDATA[>");
    text.remove_prefix(at + kEnd.size());
  }
  out_.Append(text);
  out_.Append(kEnd);
}

Error Printer::Comment(std::string_view text) {
  // An empty comment writes nothing at all.
  if (text.empty()) return {};
  if (text.find("--") != std::string_view::npos) return ErrCommentDashes();
  Indent(0);
  out_.Append("<!--");
  out_.Append(text);
  // A trailing '-' gets a space so it cannot join the closing -->.
  if (text.back() == '-') out_.Append(' ');
  out_.Append("-->");
  return {};
}

// Appended with no escaping and no indentation.
void Printer::Raw(std::string_view text) { out_.Append(text); }

}  // namespace vesk::nxml::detail
