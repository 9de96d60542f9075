#include "json/text.h"

#include <array>
#include <cstdint>

#include "json/utf8.h"

namespace vesk::json::detail {

namespace {

// For each byte: 0 when it is copied as it is, otherwise the character after
// the backslash ('u' for the \u00xx form), or 0x80 for a byte above ASCII.
constexpr std::array<uint8_t, 256> MakeEscapes() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  t['"'] = '"';
  t['\\'] = '\\';
  t['<'] = 'u';
  t['>'] = 'u';
  t['&'] = 'u';
  for (int c = 0x80; c < 0x100; ++c) t[c] = 0x80;
  return t;
}
constexpr std::array<uint8_t, 256> kEscapes = MakeEscapes();

void AppendEscape(unsigned char c, uint8_t kind, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (kind != 'u') {
    const char e[2] = {'\\', static_cast<char>(kind)};
    out.append(e, 2);
    return;
  }
  const char e[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  out.append(e, 6);
}

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR: E2 80 A8 / E2 80 A9.
bool IsJavaScriptLineBreak(const unsigned char* p) {
  return p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}

}  // namespace

void AppendString(std::string_view s, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const auto* run = p;  // start of the bytes not yet copied
  auto flush = [&] { out.append(reinterpret_cast<const char*>(run), p - run); };
  out.push_back('"');
  while (p < end) {
    const uint8_t kind = kEscapes[*p];
    if (kind == 0) {
      ++p;
      continue;
    }
    if (kind != 0x80) {
      flush();
      AppendEscape(*p, kind, out);
      run = ++p;
      continue;
    }
    const std::size_t n = SequenceLength(p, end);
    if (n == 3 && IsJavaScriptLineBreak(p)) {
      flush();
      out.append(p[2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
      run = p += 3;
    } else if (n == 0) {
      flush();
      out.append(kReplacement);
      run = ++p;
    } else {
      p += n;
    }
  }
  flush();
  out.push_back('"');
}

}  // namespace vesk::json::detail
