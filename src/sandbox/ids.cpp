#include "sandbox/ids.h"

#include <array>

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

uint32_t Round(uint64_t seed, int round, uint32_t half) { return static_cast<uint32_t>(Hash(seed, round, half)); }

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
uint64_t Check(uint64_t seed, uint64_t payload) { return Hash(seed, payload, 0xC4EC) & Mask(58); }

// The 32 hex digits: 12 of the scrambled payload, the version digit 4, 3 more
// of the payload, the variant digit (8 to b), the last payload digit, then
// 14 check digits.
constexpr int kVersionDigit = 12;
constexpr int kVariantDigit = 16;
constexpr std::array<int, 4> kDashesBefore = {8, 12, 16, 20};  // digit positions
constexpr std::string_view kHex = "0123456789abcdef";

// Where payload digit i (0..15) stands among the 32 digits.
constexpr int PayloadDigit(int i) { return i < 12 ? i : (i < 15 ? i + 1 : 17); }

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
  std::array<int, 32> d{};
  for (int i = 0; i < 16; ++i) d[PayloadDigit(i)] = static_cast<int>((scrambled >> (60 - 4 * i)) & 0xF);
  d[kVersionDigit] = 4;
  d[kVariantDigit] = 8 + static_cast<int>(check >> 56);
  for (int i = 0; i < 14; ++i) d[18 + i] = static_cast<int>((check >> (52 - 4 * i)) & 0xF);
  std::string out;
  out.reserve(36);
  for (int i = 0, dash = 0; i < 32; ++i) {
    if (dash < 4 && i == kDashesBefore[dash]) {
      out += '-';
      ++dash;
    }
    out += kHex[d[i]];
  }
  return out;
}

std::optional<IdParts> DecodeId(uint64_t seed, std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::array<int, 32> d{};
  for (int i = 0, at = 0, dash = 0; i < 36; ++i) {
    if (dash < 4 && at == kDashesBefore[dash]) {
      if (text[i] != '-') return std::nullopt;
      ++dash;
      continue;
    }
    d[at] = HexValue(text[i]);
    if (d[at++] < 0) return std::nullopt;
  }
  if (d[kVersionDigit] != 4 || d[kVariantDigit] < 8) return std::nullopt;
  uint64_t scrambled = 0;
  for (int i = 0; i < 16; ++i) scrambled = (scrambled << 4) | static_cast<uint64_t>(d[PayloadDigit(i)]);
  uint64_t check = static_cast<uint64_t>(d[kVariantDigit] - 8);
  for (int i = 0; i < 14; ++i) check = (check << 4) | static_cast<uint64_t>(d[18 + i]);
  const uint64_t payload = Unscramble(seed, scrambled);
  if (check != Check(seed, payload)) return std::nullopt;
  return Unpack(payload);
}

}  // namespace vesk::sandbox
