/*
 * Writes elements straight into the caller's string and counts in values_ each value that is not
 * zero. A Group records the string's length and that count when it opens. At its end, an unchanged
 * count cuts the string back, opening tag included; otherwise the closing tag is written. Nested
 * Groups end innermost first, so an emptied inner Group lets its outer one be cut too.
 */
#include "sandbox/xml_out.h"

#include <algorithm>
#include <charconv>

namespace vesk::sandbox {

void AppendEscaped(std::string& out, std::string_view text) {
  // Runs without markup, most of any text, are copied whole.
  for (std::size_t at = 0; at < text.size();) {
    // Copies each run up to the next markup character, then its entity: "a<b" gives "a", "&lt;",
    // "b".
    const std::size_t markup = std::min(text.find_first_of("<>&\"", at), text.size());
    out.append(text.substr(at, markup - at));
    if (markup == text.size()) break;
    switch (text[markup]) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += "&quot;";
    }
    at = markup + 1;
  }
}

void XmlOut::Open(std::string_view name) { out_.append("<").append(name).append(">"); }

void XmlOut::Open(std::string_view name, const Attributes& attributes) {
  out_.append("<").append(name);
  for (const auto& [attribute, value] : attributes) {
    out_.append(" ").append(attribute).append("=\"");
    AppendEscaped(out_, value);
    out_ += '"';
  }
  out_ += '>';
}

void XmlOut::Close(std::string_view name) { out_.append("</").append(name).append(">"); }

void XmlOut::Leaf(std::string_view name, std::string_view text, bool significant) {
  Open(name);
  AppendEscaped(out_, text);
  Close(name);
  // Only significant values move the count that Group compares.
  if (significant) ++values_;
}

void XmlOut::Text(std::string_view name, std::string_view text) {
  if (!text.empty()) Leaf(name, text, true);
}

void XmlOut::Element(std::string_view name, std::string_view text) { Leaf(name, text, !text.empty()); }

void XmlOut::Element(std::string_view name, const Attributes& attributes, std::string_view text) {
  Open(name, attributes);
  AppendEscaped(out_, text);
  Close(name);
  if (!text.empty()) ++values_;
}

// "false" is written but not counted, so a Group holding only false flags is cut.
void XmlOut::Flag(std::string_view name, bool value) { Leaf(name, value ? "true" : "false", value); }

void XmlOut::Int(std::string_view name, int64_t value) {
  char buf[24];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // Any int64 fits in 24 chars, since the widest takes 20 with its sign; a failed conversion would
  // leave an empty text.
  Leaf(name, std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0), value != 0);
}

void XmlOut::Number(std::string_view name, float value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  Leaf(name, std::string_view(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0), value != 0);
}

void XmlOut::Time(std::string_view name, const models::VeskTime& t) {
  // Only the zero time at offset 0 counts as empty; the text follows the writer's TimeForm.
  Leaf(name, TimeText(t, times_), !(t.IsZero() && t.Offset() == 0));
}

// start_ is taken before Open, so a cut removes the opening tag as well.
XmlOut::Group::Group(XmlOut& w, std::string_view name) : w_(w), name_(name), start_(w.out_.size()), values_(w.values_) {
  w_.Open(name_);
}

XmlOut::Group::~Group() {
  if (w_.values_ == values_) {
    w_.out_.resize(start_);
  } else {
    w_.Close(name_);
  }
}

}  // namespace vesk::sandbox
