// The file as it lies on disk: a new file, meta selection, page size, growth,
// inline buckets, pending pages and the lock file.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/format.h"
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

// Reads a T from any byte offset through memcpy, so the offset need not be aligned for T; there is
// no bounds check, and offset + sizeof(T) must lie within bytes.
template <class T>
T At(const std::string& bytes, uint64_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

// FNV-1a written out here, independently of the engine's.
uint64_t Fnv(const std::string& bytes, uint64_t offset, size_t n) {
  // The 64-bit FNV offset basis; each byte is xored in and then multiplied by the FNV prime, and n
  // = 0 returns the basis unchanged, as the check of the empty string below expects.
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended into the
    // high bits.
    h ^= static_cast<unsigned char>(bytes[offset + i]);
    h *= 1099511628211ull;
  }
  return h;
}

class StoreFormat : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::string path_ = dir_.File("f.db");
};

// Pages 0 and 1 are the two metas, page 2 an empty freelist and page 3 an empty root leaf; 32768
// bytes is eight pages of 4096, the same size MapSize gives for a request of one byte.
TEST_F(StoreFormat, NewFileHasFourPagesAndIsExtendedTo32KiB) {
  auto db = OpenOrDie(path_);
  ASSERT_TRUE(db->Close().ok());
  std::string f = ReadFileBytes(path_);
  ASSERT_EQ(f.size(), 32768u);
  const uint64_t P = 4096;
  for (uint64_t i = 0; i < 2; ++i) {
    uint64_t p = i * P;
    // Every page header holds the page id at +0, flags at +8 and the element count at +10; the
    // meta fields start at +16.
    EXPECT_EQ(At<uint64_t>(f, p), i);              // id
    EXPECT_EQ(At<uint16_t>(f, p + 8), 0x04);       // meta flags
    EXPECT_EQ(At<uint32_t>(f, p + 16), 0xED0CDAEDu);
    EXPECT_EQ(At<uint32_t>(f, p + 20), 2u);        // version
    EXPECT_EQ(At<uint32_t>(f, p + 24), P);         // page size
    EXPECT_EQ(At<uint32_t>(f, p + 28), 0u);        // flags
    EXPECT_EQ(At<uint64_t>(f, p + 32), 3u);        // root
    EXPECT_EQ(At<uint64_t>(f, p + 40), 0u);        // sequence
    EXPECT_EQ(At<uint64_t>(f, p + 48), 2u);        // freelist
    EXPECT_EQ(At<uint64_t>(f, p + 56), 4u);        // pgid
    EXPECT_EQ(At<uint64_t>(f, p + 64), i);         // txid
    // The checksum covers the 56 bytes from +16 to +71, magic through txid, and is stored right
    // after them.
    EXPECT_EQ(At<uint64_t>(f, p + 72), Fnv(f, p + 16, 56));
  }
  EXPECT_EQ(At<uint64_t>(f, 2 * P), 2u);
  EXPECT_EQ(At<uint16_t>(f, 2 * P + 8), 0x10);
  EXPECT_EQ(At<uint16_t>(f, 2 * P + 10), 0);
  EXPECT_EQ(At<uint64_t>(f, 3 * P), 3u);
  EXPECT_EQ(At<uint16_t>(f, 3 * P + 8), 0x02);
  EXPECT_EQ(At<uint16_t>(f, 3 * P + 10), 0);
#ifndef _WIN32  // a new file on Windows takes its directory's rights
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

// Known vectors: the empty input yields the offset basis, so the engine and Fnv above must agree
// on both constants.
TEST_F(StoreFormat, ChecksumIsFnv1aOfTheMetaFields) {
  EXPECT_EQ(format::Fnv1a64("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(format::Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
}

// Two commits after creation: txid 2 (key "a") on page 0, txid 3 (key "b") on page 1.
void TwoCommits(const std::string& path) {
  auto db = OpenOrDie(path);
  ASSERT_TRUE(PutOne(*db, "b", "a", "1").ok());
  ASSERT_TRUE(PutOne(*db, "b", "b", "2").ok());
}

// A named meta field whose first byte is overwritten with 0x7f, and the message Open gives when
// that is the only damage.
struct MetaDamage {
  const char* name;
  uint64_t offset;  // within the meta page
  const char* error;
};

const MetaDamage kDamages[] = {
    {"magic", 16, "invalid database"},
    {"version", 20, "version mismatch"},
    {"checksum", 72, "checksum error"},
};

TEST_F(StoreFormat, DamagedNewerMetaFallsBackToTheOlderState) {
  for (const MetaDamage& d : kDamages) {
    SCOPED_TRACE(d.name);
    std::filesystem::remove(path_);
    TwoCommits(path_);
    // Page 1 holds the newer meta (txid 3); with it unreadable, page 0's txid 2 is chosen, where
    // key "b" was not yet put.
    PatchFile(path_, 4096 + d.offset, "\x7f");
    auto db = OpenOrDie(path_);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(GetOne(*db, "b", "a"), "1");
    EXPECT_EQ(GetOne(*db, "b", "b"), std::nullopt);
    // The next commit goes on from the older state and repairs page 1.
    ASSERT_TRUE(PutOne(*db, "b", "c", "3").ok());
    ASSERT_TRUE(db->Close().ok());
    ExpectSound(path_);
  }
}

// Whatever is wrong with page 1, Open reports page 0's error, and a failed open leaves no lock
// file behind.
TEST_F(StoreFormat, BothMetasDamagedGiveTheErrorOfPageZero) {
  for (const MetaDamage& first : kDamages) {
    for (const MetaDamage& second : kDamages) {
      SCOPED_TRACE(std::string(first.name) + "/" + second.name);
      std::filesystem::remove(path_);
      TwoCommits(path_);
      PatchFile(path_, first.offset, "\x7f");
      PatchFile(path_, 4096 + second.offset, "\x7f");
      std::unique_ptr<DB> db;
      EXPECT_EQ(DB::Open(path_, {}, &db).ToString(), first.error);
      EXPECT_FALSE(std::filesystem::exists(path_ + ".lock"));
    }
  }
}

TEST_F(StoreFormat, ZeroChecksumIsAccepted) {
  TwoCommits(path_);
  // Both checksums are set to zero, yet the open still takes the newer state, txid 3 with key "b".
  PatchFile(path_, 72, std::string(8, '\0'));
  PatchFile(path_, 4096 + 72, std::string(8, '\0'));
  auto db = OpenOrDie(path_);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(GetOne(*db, "b", "b"), "2");
}

// The file is created with 16384-byte pages; the later open passes no env, and the page size it
// reports and uses comes from the file itself.
TEST_F(StoreFormat, ExistingFileIsReadWithItsOwnPageSize) {
  FaultEnv big_pages;
  big_pages.page_size = 16384;
  {
    Options o;
    o.env = &big_pages;
    auto db = OpenOrDie(path_, o);
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(PutOne(*db, "b", "key" + std::to_string(i), std::string(100, 'v')).ok());
    }
  }
  auto db = OpenOrDie(path_);
  EXPECT_EQ(db->page_size(), 16384u);
  EXPECT_EQ(GetOne(*db, "b", "key299"), std::string(100, 'v'));
  ASSERT_TRUE(PutOne(*db, "b", "more", "x").ok());
  ASSERT_TRUE(db->Close().ok());
  ExpectSound(path_);
}

// Sizes are logged only when they change, so the first put of 20000 bytes already grows the file
// from 32768 to 65536, and every later step doubles it; 40 such values need at least 1 MiB.
TEST_F(StoreFormat, FileGrowsInPowersOfTwo) {
  auto db = OpenOrDie(path_);
  std::vector<uint64_t> sizes;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(PutOne(*db, "b", "k" + std::to_string(i), std::string(20000, 'x')).ok());
    uint64_t size = std::filesystem::file_size(path_);
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
  EXPECT_EQ(sizes.front(), 65536u);
  for (size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], 2 * sizes[i - 1]);
  EXPECT_GE(sizes.back(), 1u << 20);
}

TEST(StoreFormatSizes, MappingStepsArePowersOfTwoThenWholeGiB) {
  // Up to 1 GiB a size rounds up to a power of two, never below 32768 with 4096-byte pages or
  // below one page of 65536; above 1 GiB it rounds up to whole GiB, so 5 GiB + 7 becomes 6 GiB.
  EXPECT_EQ(format::MapSize(1, 4096), 32768u);
  EXPECT_EQ(format::MapSize(32768, 4096), 32768u);
  EXPECT_EQ(format::MapSize(32769, 4096), 65536u);
  EXPECT_EQ(format::MapSize(1ull << 30, 4096), 1ull << 30);
  EXPECT_EQ(format::MapSize((1ull << 30) + 1, 4096), 2ull << 30);
  EXPECT_EQ(format::MapSize((5ull << 30) + 7, 4096), 6ull << 30);
  EXPECT_EQ(format::MapSize(1, 65536), 65536u);
}

// Elements of 16 + 4 + 44 bytes: 15 of them fill 976 bytes (inline), 16
// fill 1040, more than a quarter of a 4096-byte page.
TEST_F(StoreFormat, SmallBucketStaysInlineUntilAQuarterPage) {
  auto db = OpenOrDie(path_);
  // The keys are k000 to k(n-1) each time, so fill(16) after fill(15) adds only k015 and rewrites
  // the rest; it returns the checker's stats once the file shows no faults.
  auto fill = [&](int n) {
    EXPECT_TRUE(db->Update([&](Tx& tx) {
                  Bucket* outer = nullptr;
                  Bucket* inner = nullptr;
                  if (Status s = tx.CreateBucketIfNotExists("outer", &outer); !s.ok()) return s;
                  if (Status s = outer->CreateBucketIfNotExists("inner", &inner); !s.ok()) return s;
                  for (int i = 0; i < n; ++i) {
                    char key[16];
                    std::snprintf(key, sizeof key, "k%03d", i);
                    if (Status s = inner->Put(key, std::string(44, 'v')); !s.ok()) return s;
                  }
                  return Status::OK();
                }).ok());
    CheckResult r;
    EXPECT_TRUE(CheckFile(path_, nullptr, &r).ok());
    EXPECT_TRUE(r.faults.empty());
    return r.stats;
  };
  FileStats s15 = fill(15);
  EXPECT_EQ(s15.inline_buckets, 1u);  // "inner"; "outer" holds a bucket, so never inline
  FileStats s16 = fill(16);
  EXPECT_EQ(s16.inline_buckets, 0u);
  // The sixteenth element pushes "inner" past a quarter page, so it moves to a leaf page of its
  // own.
  EXPECT_EQ(s16.leaf_pages, s15.leaf_pages + 1);
  // Emptying it brings it back inline.
  ASSERT_TRUE(db->Update([&](Tx& tx) {
                return tx.GetBucket("outer")->GetBucket("inner")->Delete("k000");
              }).ok());
  CheckResult r;
  ASSERT_TRUE(CheckFile(path_, nullptr, &r).ok());
  EXPECT_EQ(r.stats.inline_buckets, 1u);
}

TEST_F(StoreFormat, PendingPagesAreNotReusedWhileAnOlderReaderIsOpen) {
  auto db = OpenOrDie(path_);
  const std::string old_value(3000, 'o');
  ASSERT_TRUE(PutOne(*db, "b", "k", old_value).ok());
  std::unique_ptr<Tx> reader;
  ASSERT_TRUE(db->Begin(false, &reader).ok());
  // The view points into the reader's snapshot; it stays correct only while the pages under it are
  // neither reused nor overwritten.
  std::string_view view = *reader->GetBucket("b")->Get("k");
  auto pgid = [&] {
    CheckResult r;
    EXPECT_TRUE(CheckFile(path_, nullptr, &r).ok());
    EXPECT_TRUE(r.faults.empty());
    return r.stats.pgid;
  };
  uint64_t before = pgid();
  // Each put rewrites a 3000-byte value; the pages it frees stay pending while the reader is open,
  // so each commit must take new pages.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PutOne(*db, "b", "k", std::string(3000, 'a' + i)).ok());
  EXPECT_EQ(view, old_value);
  EXPECT_GE(pgid(), before + 20);  // every commit needed fresh pages
  reader.reset();
  // These commits come after the reader is gone, so that pages freed during its life can be reused
  // before the high-water mark is taken.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(PutOne(*db, "b", "k", std::string(3000, 'n')).ok());
  uint64_t settled = pgid();
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(PutOne(*db, "b", "k", std::string(3000, 'a' + i % 26)).ok());
  EXPECT_EQ(pgid(), settled);  // freed pages are handed out again
}

// Bytes of a branch, leaf or freelist image at page `id` of the file.
uint64_t ImageSize(const std::string& file, uint64_t at, const format::PageHeader& h) {
  if (h.flags == format::kFreelistPage) {
    uint64_t n = h.count == format::kFreelistCountOverflow ? At<uint64_t>(file, at + 16) : h.count;
    return format::FreelistSize(n);
  }
  uint64_t size = format::kPageHeaderSize + format::kElementSize * h.count;
  for (uint64_t i = 0; i < h.count; ++i) {
    uint64_t e = at + format::kPageHeaderSize + format::kElementSize * i;
    size += h.flags == format::kLeafPage ? At<uint32_t>(file, e + 8) + At<uint32_t>(file, e + 12)
                                         : At<uint32_t>(file, e + 4);
  }
  return size;
}

// Page buffers are reused between commits, and a freelist image may end up
// shorter than the pages taken for it; neither may leave old bytes behind.
TEST_F(StoreFormat, BytesPastAPageImageAreZero) {
  auto db = OpenOrDie(path_);
  auto change = [&](int from, int to, bool put) {
    ASSERT_TRUE(db->Update([&](Tx& tx) {
                  Bucket* b = nullptr;
                  if (Status s = tx.CreateBucketIfNotExists("b", &b); !s.ok()) return s;
                  for (int i = from; i < to; ++i) {
                    // 7919 and 2000 share no factor, so i from 0 to 1999 names every key once in
                    // scattered order, e.g. i = 1 gives key1919.
                    std::string key = "key" + std::to_string(i * 7919 % 2000);
                    Status s = put ? b->Put(key, std::string(300 + i % 50, 'a' + i % 26)) : b->Delete(key);
                    if (!s.ok()) return s;
                  }
                  return Status::OK();
                }).ok());
  };
  for (int i = 0; i < 2000; i += 500) change(i, i + 500, true);
  std::unique_ptr<Tx> reader;  // keeps the freed pages listed
  ASSERT_TRUE(db->Begin(false, &reader).ok());
  // Deleting 1500 keys while the reader holds the old state leaves many freed pages pending and a
  // long freelist.
  change(0, 1500, false);
  reader.reset();
  // Thirty small commits then reuse those pages and shrink the freelist, the cases where stale
  // bytes could be left past an image.
  for (int i = 0; i < 30; ++i) change(50 * i, 50 * i + 50, true);
  const uint64_t page = db->page_size();
  ASSERT_TRUE(db->Close().ok());

  std::string file = ReadFileBytes(path_);
  // The larger pgid of the two metas, read at +16+40, so that every page either state counts is
  // scanned.
  uint64_t pgid = std::max(At<uint64_t>(file, 16 + 40), At<uint64_t>(file, page + 16 + 40));
  uint64_t images = 0;
  for (uint64_t id = 2; id < pgid;) {
    auto h = At<format::PageHeader>(file, id * page);
    bool image = h.id == id && (h.flags == format::kLeafPage || h.flags == format::kBranchPage ||
                                h.flags == format::kFreelistPage);
    // Pages whose header does not name them, or that carry no image flag, are stepped over one at
    // a time.
    if (!image) {
      ++id;
      continue;
    }
    ++images;
    // The first byte past the image's last overflow page; from the image's end up to here every
    // byte must be zero.
    uint64_t end = (id + h.overflow + 1) * page;
    uint64_t at = id * page + ImageSize(file, id * page, h);
    ASSERT_LE(at, end) << "page " << id;
    uint64_t nonzero = file.find_first_not_of('\0', at);
    EXPECT_TRUE(nonzero == std::string::npos || nonzero >= end)
        << "page " << id << " (flags " << h.flags << "): byte " << nonzero - id * page;
    id += h.overflow + 1;
  }
  // The scan must have met enough images for the check to mean something.
  EXPECT_GT(images, 100u);
}

TEST_F(StoreFormat, SecondOpenerWaitsForTheLockAndTheLockFileGoesAway) {
  auto db = OpenOrDie(path_);
  EXPECT_TRUE(std::filesystem::exists(path_ + ".lock"));
  std::atomic<bool> opened{false};
  std::unique_ptr<DB> second;
  std::thread t([&] {
    second = OpenOrDie(path_);
    opened = true;
  });
  // The wait only shows the second open is still blocked after 300 ms, while the first DB holds
  // the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(opened.load());
  ASSERT_TRUE(db->Close().ok());
  t.join();
  EXPECT_TRUE(opened.load());
  // The lock file persists while the second DB is open and is removed only when the last holder
  // closes.
  EXPECT_TRUE(std::filesystem::exists(path_ + ".lock"));
  ASSERT_TRUE(second->Close().ok());
  EXPECT_FALSE(std::filesystem::exists(path_ + ".lock"));
}

}  // namespace
}  // namespace vesk::store::testing
