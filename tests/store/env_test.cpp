// The POSIX file: pieces of any size land back to back, however the writes
// are cut up on the way.
#include <random>

#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

TEST(StoreEnv, PiecesOfAnySizeLandBackToBack) {
  ScratchDir dir;
  std::unique_ptr<File> file;
  ASSERT_TRUE(Env::Default()->OpenFile(dir.File("pieces"), false, 0600, &file).ok());
  // Empty, tiny, page-sized and many-page pieces, and more pieces than one
  // call may pass.
  std::vector<size_t> sizes = {0, 1, 4096, 100000, 3, 0, 16384, 16385, 70000};
  for (int i = 0; i < 2000; ++i) sizes.push_back(1 + i % 7);
  std::mt19937_64 rng(5);
  std::string expect;
  for (size_t n : sizes) {
    for (size_t i = 0; i < n; ++i) expect += static_cast<char>(rng());
  }
  std::vector<ConstBuffer> pieces;
  size_t at = 0;
  for (size_t n : sizes) {
    pieces.push_back({expect.data() + at, n});
    at += n;
  }
  const uint64_t offset = 12345;
  ASSERT_TRUE(file->Write(offset, pieces).ok());
  std::string got(expect.size() + 1, '\0');
  size_t read = 0;
  ASSERT_TRUE(file->Read(offset, got.size(), got.data(), &read).ok());
  ASSERT_EQ(read, expect.size());
  got.resize(read);
  EXPECT_TRUE(got == expect);
}

}  // namespace
}  // namespace vesk::store::testing
