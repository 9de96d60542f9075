#include "sandbox/ids.h"


namespace vesk::sandbox {
namespace {

// Bit layout of the 64-bit payload: kind, domain, version, index.
constexpr int kIndexBits = 40;
constexpr int kVersionBits = 14;
constexpr int kDomainBits = 4;
constexpr uint64_t Mask(int bits) { return (uint64_t{1} << bits) - 1; }

uint64_t Pack(const IdParts& p) {
  return (uint64_t{static_cast<uint8_t>(p.kind)} << (kIndexBits + kVersionBits + kDomainBits)) |
         (uint64_t{p.domain} << (kIndexBits + kVersionBits)) | (uint64_t{p.version} << kIndexBits) | p.index;
}

std::optional<IdParts> Unpack(uint64_t v) {
  const uint64_t kind = v >> (kIndexBits + kVersionBits + kDomainBits);
  if (kind > static_cast<uint64_t>(IdKind::kPlace)) return std::nullopt;
  return IdParts{static_cast<IdKind>(kind), static_cast<uint8_t>((v >> (kIndexBits + kVersionBits)) & Mask(kDomainBits)),
                 static_cast<uint32_t>((v >> kIndexBits) & Mask(kVersionBits)), v & Mask(kIndexBits)};
}

// A keyed permutation of 64-bit values (a four-round Feistel network over
// the two halves), so that neighbouring records get unrelated-looking ids.
constexpr int kRounds = 4;

uint32_t Round(uint64_t seed, int round, uint32_t half) {
  return static_cast<uint32_t>(Mix(half ^ (seed + static_cast<uint64_t>(round) * 0xD6E8FEB86659FD93ull)));
}

uint64_t Scramble(uint64_t seed, uint64_t v) {
  uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
  for (int i = 0; i < kRounds; ++i) {
    const uint32_t next = l ^ Round(seed, i, r);
    l = r;
    r = next;
  }
  return (uint64_t{l} << 32) | r;
}

uint64_t Unscramble(uint64_t seed, uint64_t v) {
  uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
  for (int i = kRounds - 1; i >= 0; --i) {
    const uint32_t prev = r ^ Round(seed, i, l);
    r = l;
    l = prev;
  }
  return (uint64_t{l} << 32) | r;
}

// 58 bits that tie the payload to the seed: 56 fill the last 14 hex digits,
// 2 the variant digit.
uint64_t Check(uint64_t seed, uint64_t payload) { return Mix(payload ^ Mix(seed ^ 0xC4EC)) & Mask(58); }

// The 32 hex digits: 12 of the scrambled payload, the version digit 4, 3 more
// of the payload, the variant digit (8 to b), the last payload digit, then
// 14 check digits; dashes before digits 8, 12, 16 and 20.
constexpr int kVersionDigit = 12;
constexpr int kVariantDigit = 16;
constexpr int kFirstCheckDigit = 18;
constexpr std::size_t kTextSize = 36;
constexpr std::string_view kHex = "0123456789abcdef";

// Where payload digit i (0..15) stands among the 32 digits.
constexpr int PayloadDigit(int i) { return i < 12 ? i : (i < 15 ? i + 1 : 17); }
// Where digit d stands in the text.
constexpr std::size_t TextPosition(int d) {
  return static_cast<std::size_t>(d + (d >= 8) + (d >= 12) + (d >= 16) + (d >= 20));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string EncodeId(uint64_t seed, const IdParts& parts) {
  const uint64_t payload = Pack(parts);
  const uint64_t scrambled = Scramble(seed, payload);
  const uint64_t check = Check(seed, payload);
  std::string out(kTextSize, '-');
  const auto put = [&out](int digit, uint64_t value) { out[TextPosition(digit)] = kHex[value & 0xF]; };
  for (int i = 0; i < 16; ++i) put(PayloadDigit(i), scrambled >> (60 - 4 * i));
  put(kVersionDigit, 4);
  put(kVariantDigit, 8 + (check >> 56));
  for (int i = 0; i < 14; ++i) put(kFirstCheckDigit + i, check >> (52 - 4 * i));
  return out;
}

std::optional<IdParts> DecodeId(uint64_t seed, std::string_view text) {
  if (text.size() != kTextSize) return std::nullopt;
  for (int d : {8, 12, 16, 20}) {
    if (text[TextPosition(d) - 1] != '-') return std::nullopt;
  }
  const auto digit = [&text](int d) { return HexValue(text[TextPosition(d)]); };
  for (int d = 0; d < 32; ++d) {
    if (digit(d) < 0) return std::nullopt;
  }
  if (digit(kVersionDigit) != 4 || digit(kVariantDigit) < 8) return std::nullopt;
  uint64_t scrambled = 0;
  for (int i = 0; i < 16; ++i) scrambled = (scrambled << 4) | static_cast<uint64_t>(digit(PayloadDigit(i)));
  uint64_t check = static_cast<uint64_t>(digit(kVariantDigit) - 8);
  for (int i = 0; i < 14; ++i) check = (check << 4) | static_cast<uint64_t>(digit(kFirstCheckDigit + i));
  const uint64_t payload = Unscramble(seed, scrambled);
  if (check != Check(seed, payload)) return std::nullopt;
  return Unpack(payload);
}

}  // namespace vesk::sandbox
