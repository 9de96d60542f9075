// A mapping the process has no room for: the operation that needs it fails
// with an error naming the file and the bytes, and nothing else fails. The
// state committed before stays readable and writable, commits that fit go
// on, and a reopen finds every committed state. The test Env's map budget
// plays the address space, so this runs alike on every platform.
#include <cstdio>

#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;
// Mapping steps of a file of 4096-byte pages are powers of two here: a file
// of 1 MiB grows to 2 MiB (3 MiB mapped at once), not to 4 MiB (6 MiB).
constexpr uint64_t kBudget = 3 * kMiB;

// The value stored under `key`: its bytes follow from the key and the length.
std::string Value(const std::string& key, uint64_t n) {
  std::string v(n, static_cast<char>('a' + std::hash<std::string>()(key) % 26));
  v.replace(0, key.size(), key);
  return v;
}

// A file of 4096-byte pages whose mappings the Env limits to kBudget, and the
// values committed to its bucket "b".
struct BudgetedFile {
  BudgetedFile() {
    env.page_size = 4096;
    env.map_budget = kBudget;
    options.env = &env;
  }

  // Commits a value of `bytes` under a new key.
  Status Put(DB& db, uint64_t bytes) {
    char key[16];
    std::snprintf(key, sizeof key, "k%05d", next++);
    Status s = PutOne(db, "b", key, Value(key, bytes));
    if (s.ok()) committed[key] = bytes;
    return s;
  }

  // Commits 48 KiB values until the file is `size` bytes long.
  void GrowTo(DB& db, uint64_t size) {
    while (db.usage().file_bytes < size) ASSERT_TRUE(Put(db, 48 * kKiB).ok());
    ASSERT_EQ(db.usage().file_bytes, size);
  }

  // Every committed value is there, and nothing else.
  void ExpectCommitted(DB& db) {
    Status s = db.View([&](Tx& tx) {
      Bucket* b = tx.GetBucket("b");
      EXPECT_NE(b, nullptr);
      if (b == nullptr) return tx.status();
      EXPECT_EQ(b->KeyCount(), committed.size());
      for (const auto& [key, bytes] : committed) {
        std::optional<std::string_view> v = b->Get(key);
        EXPECT_TRUE(v == Value(key, bytes)) << key;
      }
      return tx.status();
    });
    EXPECT_TRUE(s.ok()) << s.ToString();
  }

  ScratchDir dir;
  std::string path = dir.File("limit.db");
  FaultEnv env;
  Options options;
  std::map<std::string, uint64_t> committed;
  int next = 0;
};

struct GrowthCase {
  const char* name;
  uint64_t file;           // the file's size when the failing commit begins
  bool old_reader;         // a reader open since the file was half that size holds its mapping
  uint64_t failing_value;  // a value whose commit needs a mapping ...
  uint64_t mapping;        // ... of this many bytes, which do not fit
  uint64_t fitting_value;  // the value of a later commit, which fits
};

const GrowthCase kGrowthCases[] = {
    {"the next step", 2 * kMiB, false, 1536 * kKiB, 4 * kMiB, 16 * kKiB},
    // A later growth to 2 MiB fits, though the file was extended to 8 MiB.
    {"several steps at once", kMiB, false, 5 * kMiB, 8 * kMiB, 600 * kKiB},
    // The reader's 512 KiB count beside the 1 MiB and 2 MiB of the growth,
    // until it ends.
    {"beside an old reader's mapping", kMiB, true, 600 * kKiB, 2 * kMiB, 600 * kKiB},
};

TEST(StoreAddressSpace, GrowthWithoutRoomFailsOnlyItsCommit) {
  for (const GrowthCase& c : kGrowthCases) {
    SCOPED_TRACE(c.name);
    BudgetedFile f;
    auto db = OpenOrDie(f.path, f.options);
    std::unique_ptr<Tx> reader;
    if (c.old_reader) {
      f.GrowTo(*db, c.file / 2);
      ASSERT_TRUE(db->Begin(false, &reader).ok());
    }
    f.GrowTo(*db, c.file);
    const DB::Usage before = db->usage();

    Status s = f.Put(*db, c.failing_value);
    EXPECT_EQ(s, NoRoomToMap(f.path, c.mapping));
    const DB::Usage after = db->usage();
    EXPECT_EQ(after.file_bytes, before.file_bytes);
    EXPECT_EQ(after.pages, before.pages);
    EXPECT_EQ(after.free_pages, before.free_pages);
    f.ExpectCommitted(*db);
    reader.reset();

    ASSERT_TRUE(f.Put(*db, c.fitting_value).ok());
    f.ExpectCommitted(*db);
    ASSERT_TRUE(db->Close().ok());
    db.reset();
    EXPECT_EQ(f.env.mapped, 0u);  // every mapping let go

    // The file may keep the failed growth's extension, longer than the
    // budget; opening and checking it map only its state.
    db = OpenOrDie(f.path, f.options);
    ASSERT_NE(db, nullptr);
    f.ExpectCommitted(*db);
    db.reset();
    ExpectSound(f.path, &f.env);
  }
}

TEST(StoreAddressSpace, FileTooLargeToMapFailsToOpenWithTheSameError) {
  BudgetedFile f;
  f.env.map_budget = 0;
  uint64_t pages = 0;
  {
    auto db = OpenOrDie(f.path, f.options);
    f.GrowTo(*db, 4 * kMiB);
    pages = db->usage().pages;
  }
  // Opening maps the file's mapping step, the checker the state's pages.
  f.env.map_budget = 2 * kMiB;
  std::unique_ptr<DB> db;
  EXPECT_EQ(DB::Open(f.path, f.options, &db), NoRoomToMap(f.path, 4 * kMiB));
  EXPECT_FALSE(std::filesystem::exists(f.path + ".lock"));
  EXPECT_EQ(f.env.mapped, 0u);
  CheckResult r;
  EXPECT_EQ(CheckFile(f.path, &f.env, &r), NoRoomToMap(f.path, pages * 4096));

  f.env.map_budget = 4 * kMiB;
  db = OpenOrDie(f.path, f.options);
  ASSERT_NE(db, nullptr);
  f.ExpectCommitted(*db);
}

// The operator learns which file, how many bytes, and, in a 32-bit process,
// that the 64-bit edition has room for them; a 64-bit process has no larger
// edition to point to.
TEST(StoreAddressSpace, ErrorNamesTheFileTheBytesAndTheEditionWithRoom) {
  Status s = NoRoomToMap("data/catalog.db", 2147483648);
  EXPECT_TRUE(s.IsIOError());
  const std::string text(s.message());
  EXPECT_NE(text.find("data/catalog.db"), std::string::npos) << text;
  EXPECT_NE(text.find(" 2147483648 bytes"), std::string::npos) << text;
  EXPECT_EQ(text.find("64-bit edition (win64)") != std::string::npos, sizeof(void*) < 8) << text;
}

// The default Env gives the same error for a real mapping without room: 2^50
// bytes exceed the address space of any process, 32-bit or 64-bit.
TEST(StoreAddressSpace, DefaultEnvReportsAMappingWithoutRoom) {
#ifdef _WIN32
  if constexpr (sizeof(void*) == 8) {
    GTEST_SKIP() << "64-bit Windows maps no more of a file than it holds, and no disk holds 2^47 bytes";
  }
#endif
  ScratchDir dir;
  const std::string path = dir.File("small");
  std::unique_ptr<File> file;
  ASSERT_TRUE(Env::Default()->OpenFile(path, false, 0600, &file).ok());
  ASSERT_TRUE(file->Truncate(32768).ok());
  std::shared_ptr<const Mapping> map;
  const uint64_t huge = uint64_t{1} << 50;
  EXPECT_EQ(file->Map(huge, &map), NoRoomToMap(path, huge));
}

}  // namespace
}  // namespace vesk::store::testing
