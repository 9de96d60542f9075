#include "json_text.h"

namespace vesk::store::tool {
namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0.
size_t Utf8Length(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return i < s.size() && b(i) >= lo && b(i) <= hi;
  };
  unsigned c = b(0);
  if (c < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 fall outside this range, so the overlong two-byte forms they would
  // start are rejected.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // The narrowed second-byte ranges reject overlong forms after 0xE0 and 0xF0, surrogates U+D800
    // to U+DFFF after 0xED, and code points above U+10FFFF after 0xF4.
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

void AppendByteEscape(std::string* out, unsigned char c) {
  static const char* hex = "0123456789abcdef";
  *out += "\\u00";
  *out += hex[c >> 4];
  *out += hex[c & 15];
}

}  // namespace

void AppendJsonString(std::string* out, std::string_view bytes) {
  *out += '"';
  while (!bytes.empty()) {
    size_t n = Utf8Length(bytes);
    auto c = static_cast<unsigned char>(bytes[0]);
    // An invalid byte is escaped and then skipped alone, so the bytes after it are measured again
    // from the next position.
    if (n == 0) {
      AppendByteEscape(out, c);
      n = 1;
    } else if (n > 1) {
      out->append(bytes.substr(0, n));
    } else if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c == '\n') {
      *out += "\\n";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (c == '\r') {
      *out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      AppendByteEscape(out, c);
    } else {
      *out += static_cast<char>(c);
    }
    bytes.remove_prefix(n);
  }
  *out += '"';
}

}  // namespace vesk::store::tool
