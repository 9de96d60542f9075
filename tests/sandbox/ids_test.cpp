// Identifiers decode back to what they name, only with the seed that made them.
#include <gtest/gtest.h>

#include <set>

#include "sandbox/ids.h"

namespace vesk::sandbox {
namespace {

TEST(Ids, DecodeGivesBackWhatWasEncoded) {
  const IdParts cases[] = {
      {IdKind::kGuid, 0, 0, 0},
      {IdKind::kGuid, 5, 0, 999'999},
      {IdKind::kUuid, 1, 16383, (uint64_t{1} << 40) - 1},
      {IdKind::kPlace, 15, 1, 123'456'789},
  };
  for (uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{0xFFFFFFFFFFFFFFFF}}) {
    for (const IdParts& p : cases) {
      const std::string id = EncodeId(seed, p);
      ASSERT_EQ(id.size(), 36u);
      EXPECT_EQ(id[14], '4') << id;  // shaped as a version-4 UUID
      EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
      EXPECT_EQ(DecodeId(seed, id), p) << id;
      std::string upper = id;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(DecodeId(seed, upper), p) << upper;
    }
  }
}

TEST(Ids, OtherTextsDecodeToNothing) {
  const std::string id = EncodeId(7, {IdKind::kGuid, 2, 0, 41});
  EXPECT_FALSE(DecodeId(8, id)) << "another seed";
  std::string flipped = id;
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  EXPECT_FALSE(DecodeId(7, flipped));
  const std::string cut = id.substr(0, 35);
  for (std::string_view text : {std::string_view(""), std::string_view("5f0c3a72-9d1e-4b8a-a6c4-2e7d91b3f058"),
                                std::string_view("not-a-guid"), std::string_view("000000000000000000000000000000000000"),
                                std::string_view(cut)}) {
    EXPECT_FALSE(DecodeId(7, text)) << text;
  }
}

TEST(Ids, NeighboursLookUnrelated) {
  std::set<std::string> prefixes;
  for (uint64_t i = 0; i < 1000; ++i) prefixes.insert(EncodeId(3, {IdKind::kGuid, 0, 0, i}).substr(0, 8));
  EXPECT_EQ(prefixes.size(), 1000u);
}

}  // namespace
}  // namespace vesk::sandbox
