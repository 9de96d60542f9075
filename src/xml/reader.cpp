/*
 * Reads an XML document in one forward pass over the body, keeping a position pos_ and a stack of
 * open element names. Root skips the prolog and reads the root's start tag. Next then hands out
 * start tags, text, CDATA and end tags, and Finish checks what follows the root; Next needs an
 * open element, so it must not be called after the root's end tag. Tokens are views into the body,
 * which must outlive them. Text stays raw until AppendText, AppendCData or AppendAttributeValue
 * decode it, and these rely on the checks Text and StartTag made.
 */
#include "xml/reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "xml/name.h"

namespace vesk::xml {

namespace {

// Class bits per byte; a byte may carry several, and Is answers whether it carries any of the bits
// asked for.
enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> c{};
  for (int i = 0; i < 256; ++i) {
    // Every byte from 0x80 up counts as a letter, so UTF-8 names pass byte by byte without being
    // decoded.
    const bool alpha = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || i >= 0x80;
    if (alpha || i == '_' || i == ':') c[i] |= kNameStart | kNameChar;
    if ((i >= '0' && i <= '9') || i == '-' || i == '.') c[i] |= kNameChar;
  }
  // The four white-space bytes carry only kSpace: they neither start nor continue a name.
  c[' '] = c['\t'] = c['\n'] = c['\r'] = kSpace;
  return c;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// The cast to uint8_t maps a negative char to 128..255 inside the table.
bool Is(char ch, uint8_t cls) { return (kClasses[static_cast<uint8_t>(ch)] & cls) != 0; }

// Rejects NUL, control characters other than tab, line feed and carriage return, the surrogates
// 0xD800..0xDFFF, 0xFFFE, 0xFFFF and anything above 0x10FFFF.
bool AllowedCodePoint(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// One to four bytes by range; for example 0xE9 (233) gives 0xC3 (0xC0 | 233 >> 6) then 0xA9 (0x80
// | 233 & 0x3F).
void AppendUTF8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The reference starting at s[i] == '&': its length up to and including
// ';' and the character it stands for; length 0 when it is not one of the
// predefined entities or a valid character reference.
struct Reference {
  size_t length = 0;
  uint32_t cp = 0;
};

// The five named entities are tried first; "&amp;" answers length 5 and '&'.
Reference ReadReference(std::string_view s, size_t i) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}}};
  const std::string_view rest = s.substr(i);
  for (const auto& [text, ch] : kNamed) {
    if (rest.starts_with(text)) return {text.size(), static_cast<uint32_t>(ch)};
  }
  if (!rest.starts_with("&#")) return {};
  // Only a lowercase x marks hexadecimal: "&#X41;" is read as decimal and fails on the X.
  const bool hex = rest.size() > 2 && rest[2] == 'x';
  size_t j = hex ? 3 : 2;
  uint32_t cp = 0;
  const size_t digits_start = j;
  for (; j < rest.size() && rest[j] != ';'; ++j) {
    const char c = rest[j];
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return {};
    }
    cp = cp * (hex ? 16 : 10) + d;
    // Testing after every digit keeps cp from overflowing, since it is at most 0x10FFFF * 16 + 15
    // before the test. Example "&#x41;": 4, then 4 * 16 + 1 = 65, so the answer is length 6 and
    // 'A'.
    if (cp > 0x10FFFF) return {};
  }
  // No digits ("&#;"), no ';' before the end of the input, or a code point AllowedCodePoint
  // rejects all answer length 0.
  if (j == digits_start || j == rest.size() || !AllowedCodePoint(cp)) return {};
  return {j + 1, cp};
}

enum class Mode { kText, kAttribute, kCData };

// The position of the first '<', '&' or carriage return at or after i, or
// s.size(). Text is scanned a word at a time: most of a body is text.
size_t FindMarkup(std::string_view s, size_t i) {
  // has(w, b) is non-zero when some byte of w equals b: XOR turns such a byte to zero, and
  // subtracting one from each byte sets the high bit of a zero byte. Bits above a real hit may
  // also be set, so it only decides whether the word holds a match; the byte loop below finds
  // where.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const auto has = [](uint64_t w, uint8_t b) {
    const uint64_t x = w ^ (kOnes * b);
    return (x - kOnes) & ~x & kHighs;
  };
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    // memcpy reads the eight bytes whatever their alignment.
    std::memcpy(&w, s.data() + i, 8);
    if ((has(w, '<') | has(w, '&') | has(w, '\r')) != 0) break;
  }
  // Scans the word where a hit was seen, or the last s.size() % 8 bytes.
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '<' || c == '&' || c == '\r') return i;
  }
  return i;
}

// Appends raw text with line ends normalised and, but in CDATA, references
// decoded; in attribute values white space also becomes blanks. Runs of
// ordinary characters are copied whole.
template <Mode kMode>
void Decode(std::string_view raw, std::string& out) {
  constexpr bool kAttribute = kMode == Mode::kAttribute;
  out.reserve(out.size() + raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    const size_t special = FindMarkup(raw, i);
    const size_t run_start = out.size();
    out.append(raw.substr(i, special - i));
    // Only the run just copied is changed, so a tab or line feed written as a reference such as
    // "&#10;" survives as itself.
    if constexpr (kAttribute) {
      for (size_t k = run_start; k < out.size(); ++k) {
        if (out[k] == '\n' || out[k] == '\t') out[k] = ' ';
      }
    }
    if (special == raw.size()) break;
    i = special;
    // The Reader checked every reference in text and attribute values, so the result of
    // ReadReference is used without testing its length.
    if (raw[i] == '&' && kMode != Mode::kCData) {
      const Reference r = ReadReference(raw, i);
      AppendUTF8(r.cp, out);
      i += r.length;
    } else if (raw[i] == '\r') {
      // CR LF and a lone CR are each one line end: "a", CR, LF, "b" becomes "a", LF, "b" in text
      // and "a b" in an attribute.
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
      out += kAttribute ? ' ' : '\n';
    } else {
      out += raw[i++];  // '&' in CDATA ('<' does not occur in text)
    }
  }
}

// Tokens are filled field by field, only with what their kind carries: the
// reader runs once per tag and text, and a whole-token copy costs there.
void SetTag(Reader::Token& t, Reader::Kind kind, std::string_view name, std::string_view attrs) {
  t.kind = kind;
  t.name = name;
  t.attrs = attrs;
}

void SetText(Reader::Token& t, Reader::Kind kind, std::string_view text, bool plain) {
  t.kind = kind;
  t.text = text;
  t.plain = plain;
}

}  // namespace

// Callers move pos_ to the offending byte first, so the offset in the message points at it.
bool Reader::Fail(std::string_view what) {
  std::string msg = "xml: ";
  msg += what;
  msg += " at offset ";
  msg += std::to_string(pos_);
  error_ = Error::New(std::move(msg));
  return false;
}

size_t Reader::NameEnd(size_t from) const {
  // Answers from itself when no name starts there, which callers take as a missing name.
  if (from >= s_.size() || !Is(s_[from], kNameStart)) return from;
  size_t i = from + 1;
  while (i < s_.size() && Is(s_[i], kNameChar)) ++i;
  return i;
}

bool Reader::SkipPast(std::string_view terminator, std::string_view what) {
  // The search starts at pos_, the opening '<' itself.
  const size_t end = s_.find(terminator, pos_);
  if (end == std::string_view::npos) return Fail(std::string(what) + " is not closed");
  pos_ = end + terminator.size();
  return true;
}

bool Reader::SkipDoctype() {
  // Quoted literals and an internal subset in brackets may hold '>'.
  int brackets = 0;
  // A quote jumps to its closing twin, so '>' and brackets inside quotes are ignored; '>' ends the
  // declaration only outside brackets. An unclosed quote stops the scan and fails.
  for (size_t i = pos_; i < s_.size(); ++i) {
    const char c = s_[i];
    if (c == '"' || c == '\'') {
      const size_t close = s_.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      pos_ = i + 1;
      return true;
    }
  }
  return Fail("document type declaration is not closed");
}

bool Reader::SkipMisc(bool doctype) {
  for (;;) {
    while (pos_ < s_.size() && Is(s_[pos_], kSpace)) ++pos_;
    const std::string_view rest = s_.substr(pos_);
    bool ok;
    if (rest.starts_with("<?")) {
      ok = SkipPast("?>", "processing instruction");
    } else if (rest.starts_with("<!--")) {
      ok = SkipPast("-->", "comment");
    } else if (doctype && rest.starts_with("<!DOCTYPE")) {
      ok = SkipDoctype();
    } else {
      // Stops at the first byte that no skip applies to, leaving pos_ on it.
      return true;
    }
    if (!ok) return false;
  }
}

bool Reader::Root(Token& root) {
  // Skips a UTF-8 byte order mark.
  if (s_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  if (!SkipMisc(true)) return false;
  // An empty or prolog-only body fails here, with no offset in the message.
  if (pos_ == s_.size()) {
    error_ = Error::New("xml: no root element");
    return false;
  }
  if (s_[pos_] != '<') return Fail("text before the root element");
  return StartTag(root);
}

bool Reader::Finish() {
  if (!SkipMisc(false)) return false;
  if (pos_ != s_.size()) return Fail("content after the root element");
  return true;
}

bool Reader::Next(Token& t) {
  // An empty-element tag such as <a/> gave its start token last call; its end token comes now,
  // without reading input.
  if (close_pending_) {
    close_pending_ = false;
    SetTag(t, Kind::kEnd, open_.back(), {});
    open_.pop_back();
    return true;
  }
  for (;;) {
    // Input that runs out while an element is open fails, naming the innermost one.
    if (pos_ >= s_.size()) return Fail("end of input inside <" + std::string(open_.back()) + ">");
    if (s_[pos_] != '<') return Text(t);
    // At the last byte next is NUL, which goes to StartTag and fails there as an invalid name.
    const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
    if (next == '/') return EndTag(t);
    if (next != '!' && next != '?') return StartTag(t);
    bool skipped = false;
    // The loop repeats only after a skipped comment or processing instruction; a CDATA section is
    // returned as a token.
    if (!Markup(t, skipped)) return false;
    if (!skipped) return true;
  }
}

bool Reader::Markup(Token& t, bool& skipped) {
  const std::string_view rest = s_.substr(pos_);
  skipped = true;
  if (rest.starts_with("<?")) return SkipPast("?>", "processing instruction");
  if (rest.starts_with("<!--")) return SkipPast("-->", "comment");
  // Any other "<!" form, a document type included, fails inside the root.
  if (!rest.starts_with("<![CDATA[")) return Fail("unexpected markup");
  // 9 is the length of "<![CDATA["; the content ends before the first "]]>".
  const size_t begin = pos_ + 9;
  const size_t end = s_.find("]]>", begin);
  if (end == std::string_view::npos) return Fail("CDATA section is not closed");
  SetText(t, Kind::kCData, s_.substr(begin, end - begin), true);
  pos_ = end + 3;
  skipped = false;
  return true;
}

bool Reader::Text(Token& t) {
  // plain stays true only when no reference and no carriage return is met, so a caller may then
  // use the raw view without AppendText. Text runs to the next '<' or the end of input.
  bool plain = true;
  size_t i = pos_;
  for (;;) {
    i = FindMarkup(s_, i);
    if (i == s_.size() || s_[i] == '<') break;
    plain = false;
    if (s_[i] == '&') {
      const Reference r = ReadReference(s_, i);
      if (r.length == 0) {
        // pos_ moves to the '&' so the error offset points at the bad reference.
        pos_ = i;
        return Fail("invalid reference");
      }
      i += r.length;
    } else {
      ++i;  // a carriage return
    }
  }
  SetText(t, Kind::kText, s_.substr(pos_, i - pos_), plain);
  pos_ = i;
  return true;
}

bool Reader::StartTag(Token& t) {
  const size_t name_begin = pos_ + 1;
  const size_t name_end = NameEnd(name_begin);
  if (name_end == name_begin) {
    pos_ = name_begin;
    return Fail("invalid element name");
  }
  size_t i = name_end;
  // The attribute text starts right after the name, leading white space included, and ends before
  // '>' or "/>".
  const size_t attrs_begin = i;
  for (;;) {
    const size_t before_space = i;
    while (i < s_.size() && Is(s_[i], kSpace)) ++i;
    if (i >= s_.size()) {
      pos_ = i;
      return Fail("start tag is not closed");
    }
    if (s_[i] == '>' || (s_[i] == '/' && i + 1 < s_.size() && s_[i + 1] == '>')) break;
    // An attribute: name = "value" (or 'value'), apart from the one before.
    const size_t attr_name_end = NameEnd(i);
    // i == before_space means no white space followed the name or the previous value, so <a
    // x="1"y="2"> fails at y.
    if (attr_name_end == i || i == before_space) {
      pos_ = i;
      return Fail("malformed attribute");
    }
    i = attr_name_end;
    while (i < s_.size() && Is(s_[i], kSpace)) ++i;
    if (i >= s_.size() || s_[i] != '=') {
      pos_ = i;
      return Fail("malformed attribute");
    }
    ++i;
    while (i < s_.size() && Is(s_[i], kSpace)) ++i;
    if (i >= s_.size() || (s_[i] != '"' && s_[i] != '\'')) {
      pos_ = i;
      return Fail("attribute value is not quoted");
    }
    // The value ends at the next quote of the same kind, so 'a"b' holds a double quote.
    const size_t close = s_.find(s_[i], i + 1);
    if (close == std::string_view::npos) {
      pos_ = i;
      return Fail("attribute value is not closed");
    }
    const std::string_view value = s_.substr(i + 1, close - i - 1);
    // Every '<' and every '&' that does not begin a valid reference fails with pos_ on that byte;
    // AppendAttributeValue and AttributeList::Next rely on this.
    for (size_t k = 0; k < value.size(); ++k) {
      if (value[k] == '<' || (value[k] == '&' && ReadReference(value, k).length == 0)) {
        pos_ = i + 1 + k;
        return Fail(value[k] == '<' ? "'<' in an attribute value" : "invalid reference");
      }
    }
    i = close + 1;
  }
  // The loop breaks only on '>' or "/>", so a '/' here begins "/>".
  const bool empty = s_[i] == '/';
  SetTag(t, Kind::kStart, s_.substr(name_begin, name_end - name_begin), s_.substr(attrs_begin, i - attrs_begin));
  open_.push_back(t.name);
  // The end token of an empty-element tag is owed to the next call of Next.
  close_pending_ = empty;
  pos_ = i + (empty ? 2 : 1);
  return true;
}

bool Reader::EndTag(Token& t) {
  // Only the innermost open name can close here, so compare with it
  // rather than scanning a name.
  const std::string_view open = open_.back();
  const size_t name_begin = pos_ + 2;
  // The bytes after "</" are compared with the innermost open name, and the byte after them must
  // not continue a name: with <a> open, "</ab>" fails although its first byte matches.
  const size_t name_end = name_begin + open.size();
  if (name_end > s_.size() || !SameName(s_.substr(name_begin, open.size()), open) ||
      (name_end < s_.size() && Is(s_[name_end], kNameChar))) {
    // The actual name is scanned only for the message; no name at all is a malformed end tag.
    const size_t other_end = NameEnd(name_begin);
    if (other_end == name_begin) return Fail("malformed end tag");
    return Fail("end tag </" + std::string(s_.substr(name_begin, other_end - name_begin)) + "> does not match <" +
                std::string(open) + ">");
  }
  size_t i = name_end;
  while (i < s_.size() && Is(s_[i], kSpace)) ++i;
  if (i >= s_.size() || s_[i] != '>') {
    pos_ = i;
    return Fail("malformed end tag");
  }
  SetTag(t, Kind::kEnd, open, {});
  open_.pop_back();
  pos_ = i + 1;
  return true;
}

bool AttributeList::Next(std::string_view& name, std::string_view& raw_value) {
  while (pos_ < s_.size() && Is(s_[pos_], kSpace)) ++pos_;
  if (pos_ >= s_.size()) return false;
  const size_t eq = s_.find('=', pos_);
  size_t name_end = eq;
  while (name_end > pos_ && Is(s_[name_end - 1], kSpace)) --name_end;
  name = s_.substr(pos_, name_end - pos_);
  size_t open = eq + 1;
  while (Is(s_[open], kSpace)) ++open;
  // The closing quote is the same character as the opening one.
  const size_t close = s_.find(s_[open], open + 1);
  raw_value = s_.substr(open + 1, close - open - 1);
  pos_ = close + 1;
  return true;
}

// Each entry point fixes the mode at compile time, so Decode's mode tests cost nothing while
// running.
void AppendText(std::string_view raw, std::string& out) { Decode<Mode::kText>(raw, out); }

void AppendCData(std::string_view raw, std::string& out) { Decode<Mode::kCData>(raw, out); }

void AppendAttributeValue(std::string_view raw, std::string& out) { Decode<Mode::kAttribute>(raw, out); }

}  // namespace vesk::xml
