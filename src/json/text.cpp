#include "json/text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "json/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::json::detail {

namespace {

// What each ASCII byte is written as: itself, its short escape, or \u00xx.
// Entries are 8 bytes so that one 8-byte copy writes any of them.
struct Ascii {
  char text[7];
  uint8_t size;
};
constexpr std::array<Ascii, 128> MakeAscii() {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<Ascii, 128> t{};
  for (int c = 0; c < 128; ++c) {
    const bool control = c < 0x20;
    if (control || c == '<' || c == '>' || c == '&') {
      t[c] = Ascii{{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
    } else {
      t[c] = Ascii{{static_cast<char>(c)}, 1};
    }
  }
  t['\n'] = Ascii{{'\\', 'n'}, 2};
  t['\r'] = Ascii{{'\\', 'r'}, 2};
  t['\t'] = Ascii{{'\\', 't'}, 2};
  t['"'] = Ascii{{'\\', '"'}, 2};
  t['\\'] = Ascii{{'\\', '\\'}, 2};
  return t;
}
constexpr std::array<Ascii, 128> kAscii = MakeAscii();
static_assert(sizeof(Ascii) == 8);

// Input is escaped in chunks, each with room reserved for its worst case:
// every byte may grow to six ("<" to \u003c), and the last sequence of a
// chunk may run three bytes past it. That room also takes the 16-byte
// stores of the plain-run copy and the 8-byte stores of kAscii entries.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kWorstGrowth = 6;
static_assert(kWorstGrowth * (kChunk + 3) + 2 <= kMostReserved);

// Copies the bytes from p that need no escape (plain ASCII), as far as
// stop, 16 at a time; what is left is copied byte by byte by the caller.
void CopyPlainRun(const unsigned char*& p, const unsigned char* stop, char*& o) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  while (stop - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
    // Signed compare: bytes above ASCII count as below the space too.
    __m128i special = _mm_cmplt_epi8(x, space);
    special = _mm_or_si128(special, _mm_cmpeq_epi8(x, quote));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(x, backslash));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(x, lt));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(x, gt));
    special = _mm_or_si128(special, _mm_cmpeq_epi8(x, amp));
    const int mask = _mm_movemask_epi8(special);
    const int plain = mask == 0 ? 16 : __builtin_ctz(mask);
    p += plain;
    o += plain;
    if (plain != 16) return;
  }
#else
  (void)p, (void)stop, (void)o;
#endif
}

// The bytes above ASCII from p on, as far as stop: copies each sequence, or
// writes the escape of U+2028/U+2029 (E2 80 A8 / E2 80 A9), or U+FFFD for a
// byte that starts no valid sequence. A whole run at once, since letters
// other than Latin come in words. Returns the input position after it; a
// sequence may run up to three bytes past stop.
const unsigned char* PutNonASCII(const unsigned char* p, const unsigned char* stop, const unsigned char* end,
                                 char*& o) {
  while (p < stop && *p >= 0x80) {
    const std::size_t n = SequenceLength(p, end);
    if (n == 0) {
      std::memcpy(o, kReplacement.data(), kReplacement.size());
      o += kReplacement.size();
      ++p;
    } else if (n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      std::memcpy(o, p[2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
      o += 6;
      p += 3;
    } else {
      for (std::size_t i = 0; i < n; ++i) *o++ = static_cast<char>(p[i]);
      p += n;
    }
  }
  return p;
}

}  // namespace

void PutString(std::string_view s, Buffer& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // The quotes share the first and the last chunk's room.
  char* o = out.Reserve(kWorstGrowth * (std::min<std::size_t>(end - p, kChunk) + 3) + 2);
  *o++ = '"';
  while (p < end) {
    const auto* stop = p + std::min<std::size_t>(end - p, kChunk);
    while (p < stop) {
      CopyPlainRun(p, stop, o);
      if (p == stop) break;
      if (*p < 0x80) {
        const Ascii& a = kAscii[*p++];
        std::memcpy(o, &a, sizeof a);
        o += a.size;
      } else {
        p = PutNonASCII(p, stop, end, o);
      }
    }
    if (p < end) {
      out.Commit(o);
      o = out.Reserve(kWorstGrowth * (std::min<std::size_t>(end - p, kChunk) + 3) + 1);
    }
  }
  *o++ = '"';
  out.Commit(o);
}

}  // namespace vesk::json::detail
