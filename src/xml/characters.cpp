#include "xml/characters.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::xml {
namespace {

// XML 1.0's Char production.
bool Allowed(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

std::string Hex(uint32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = 20; shift >= 0; shift -= 4) {
    if (s.empty() && shift > 12 && ((cp >> shift) & 0xF) == 0) continue;
    s += kHex[(cp >> shift) & 0xF];
  }
  return s;
}

// The end of the run of ASCII bytes from U+0020 on (all allowed) that
// starts at i: 16 bytes at a time where SSE2 is there, then byte by byte.
size_t AsciiRunEnd(std::string_view b, size_t i) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  while (b.size() - i >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data() + i));
    // Signed compare: bytes above ASCII count as below the space too.
    const int mask = _mm_movemask_epi8(_mm_cmplt_epi8(x, space));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x20 && static_cast<unsigned char>(b[i]) < 0x80) ++i;
  return i;
}

// Where the text between markup can hold no references: they are taken as
// written in comments, CDATA sections and processing instructions.
struct Section {
  std::string_view open, close;
};
constexpr Section kLiteralSections[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};

class Checker {
 public:
  explicit Checker(std::string_view body) : b_(body) {}

  // Every character, the markup not looked at: what a body without "&#"
  // needs, since its characters are checked alike in and out of markup.
  Error Characters() {
    while (i_ < b_.size()) {
      i_ = AsciiRunEnd(b_, i_);
      if (i_ == b_.size()) break;
      if (Error err = Character()) return err;
    }
    return Error();
  }

  // Every character, and the character references outside literal sections.
  Error Run() {
    while (i_ < b_.size()) {
      const char c = b_[i_];
      if (quote_ == '\0' && c == '<') {
        bool skipped = false;
        if (Error err = LiteralSection(skipped)) return err;
        if (skipped) continue;
      }
      if (c == '&' && i_ + 1 < b_.size() && b_[i_ + 1] == '#') {
        if (Error err = Reference()) return err;
        continue;
      }
      if (c == '<' && quote_ == '\0') in_tag_ = true;
      if (c == '>' && quote_ == '\0') in_tag_ = false;
      // In a tag, '<' and '>' inside quoted values are text.
      if (in_tag_ && (c == '"' || c == '\'')) quote_ = quote_ == '\0' ? c : (quote_ == c ? '\0' : quote_);
      if (Error err = Character()) return err;
    }
    return Error();
  }

 private:
  // Steps over one character, checking it.
  Error Character() {
    uint32_t cp = 0;
    const size_t n = utf8::Decode(b_, i_, cp);
    if (n == 0 || !Allowed(cp)) return Refused(n, cp);
    i_ += n;
    return Error();
  }

  // The error of the character at i_ (n bytes long, 0 when not UTF-8);
  // kept apart so that the step above stays small enough to inline.
  [[gnu::noinline]] Error Refused(size_t n, uint32_t cp) const {
    if (n == 0) return Error::New("xml: byte " + std::to_string(i_) + " of the body is not UTF-8 text");
    return Error::New("xml: character U+" + Hex(cp) + " at byte " + std::to_string(i_) + " is not allowed in XML");
  }

  // At '<': steps over a whole literal section, if one starts here,
  // checking its characters.
  Error LiteralSection(bool& skipped) {
    for (const Section& s : kLiteralSections) {
      if (b_.compare(i_, s.open.size(), s.open) != 0) continue;
      size_t end = b_.find(s.close, i_ + s.open.size());
      end = end == std::string_view::npos ? b_.size() : end + s.close.size();  // the parse refuses an open one
      while (i_ < end) {
        if (Error err = Character()) return err;
      }
      skipped = true;
      return Error();
    }
    return Error();
  }

  // At "&#": a well-formed character reference must name an allowed
  // character; text that is not one is left to the parse, which keeps it.
  Error Reference() {
    const size_t start = i_;
    size_t j = i_ + 2;
    const bool hex = j < b_.size() && b_[j] == 'x';
    if (hex) ++j;
    const size_t digits = j;
    uint32_t value = 0;
    bool beyond = false;
    for (; j < b_.size(); ++j) {
      const char c = b_[j];
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        break;
      }
      if (!beyond) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      beyond = beyond || value > 0x10FFFF;  // stops before the value can overflow
    }
    i_ += 2;  // "&#" itself; the rest is checked as characters
    if (j == digits || j >= b_.size() || b_[j] != ';') return Error();
    if (!beyond && Allowed(value)) return Error();
    constexpr size_t kShown = 16;
    std::string shown(b_.substr(start, std::min(j + 1 - start, kShown)));
    if (j + 1 - start > kShown) shown += "...";
    return Error::New("xml: character reference " + shown + " at byte " + std::to_string(start) +
                      " names a character XML does not allow");
  }

  std::string_view b_;
  size_t i_ = 0;
  bool in_tag_ = false;
  char quote_ = '\0';
};

}  // namespace

Error CheckCharacters(std::string_view utf8_body) {
  // Most bodies hold no character reference; theirs is the faster check.
  if (utf8_body.find("&#") == std::string_view::npos) return Checker(utf8_body).Characters();
  return Checker(utf8_body).Run();
}

}  // namespace vesk::xml
