// The vesk-store tool as an operator runs it, and its JSON strings.
#include "hand_file.h"
#include "store_test_util.h"
#include "vesk-store/json_text.h"

namespace vesk::store::testing {
namespace {

TEST(StoreToolJson, InvalidUtf8BytesAreEscapedOneByOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"tab\tnl\n", "\"tab\\tnl\\n\""},
      {std::string("\x01\x7f", 2), "\"\\u0001\\u007f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},                    // valid two-byte sequence kept
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},                  // euro sign kept
      {"\xff\xfe", "\"\\u00ff\\u00fe\""},                    // never valid
      {"\xc3", "\"\\u00c3\""},                               // cut sequence
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},         // surrogate
      {"\xc0\xaf", "\"\\u00c0\\u00af\""},                    // overlong
      {std::string("\0", 1), "\"\\u0000\""},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    // out starts empty for each case, and AppendJsonString adds the quotes itself, so the result
    // is the whole JSON string.
    tool::AppendJsonString(&out, in);
    EXPECT_EQ(out, want);
  }
}

TEST(StoreTool, CheckDumpAndStats) {
  ScratchDir dir;
  std::string path = dir.File("t.db");
  {
    // One write transaction builds bucket "a" with a value ending in byte 0xff and a nested bucket
    // "n", plus an empty top-level bucket.
    auto db = OpenOrDie(path);
    ASSERT_TRUE(db->Update([](Tx& tx) {
                  Bucket* a = nullptr;
                  Bucket* n = nullptr;
                  EXPECT_TRUE(tx.CreateBucket("a", &a).ok());
                  EXPECT_TRUE(a->Put("k1", "v\xff").ok());
                  EXPECT_TRUE(a->CreateBucket("n", &n).ok());
                  EXPECT_TRUE(n->Put("x", "y").ok());
                  EXPECT_TRUE(tx.CreateBucket("empty").ok());
                  return Status::OK();
                }).ok());
    // The tool reads while the file is held open by its owner.
    ToolRun check = Tool("check " + path);
    // Status 0 with "ok" alone shows check read the file without fault while db still held it
    // open.
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.out, "ok\n");
  }
  ToolRun dump = Tool("dump " + path);
  EXPECT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out,
            "{\n  \"a\": {\n    \"k1\": \"v\\u00ff\",\n    \"n\": {\n      \"x\": \"y\"\n    }\n  },\n"
            "  \"empty\": {}\n}\n");
  // A bucket name after the path dumps only that bucket, and a name that does not exist ends with
  // status 2.
  EXPECT_EQ(Tool("dump " + path + " a").out, "{\n  \"k1\": \"v\\u00ff\",\n  \"n\": {\n    \"x\": \"y\"\n  }\n}\n");
  EXPECT_EQ(Tool("dump " + path + " missing").code, 2);

  ToolRun stats = Tool("stats " + path);
  EXPECT_EQ(stats.code, 0);
  EXPECT_NE(stats.out.find("buckets      3 (2 inline)"), std::string::npos) << stats.out;
  // Five keys are the entries a, empty, k1, n and x, so a bucket's own entry in its parent counts
  // as a key.
  EXPECT_NE(stats.out.find("keys         5"), std::string::npos) << stats.out;

  // A page both reachable and free: list the root leaf as the only free page.
  std::string bytes = ReadFileBytes(path);
  // The two Meta copies are read from byte 16 of the first two 4096-byte pages; the one with the
  // larger txid is the current state, and its freelist and root page numbers drive the patch.
  format::Meta m0, m1;
  std::memcpy(&m0, bytes.data() + 16, sizeof m0);
  std::memcpy(&m1, bytes.data() + 4096 + 16, sizeof m1);
  const format::Meta& m = m0.txid > m1.txid ? m0 : m1;
  uint16_t one = 1;
  // A 16-bit 1 goes to byte 10 of the freelist page and the root's 8-byte page number to byte 16,
  // after which check must report the root page as both reachable and free.
  PatchFile(path, m.freelist * 4096 + 10, {reinterpret_cast<const char*>(&one), 2});
  PatchFile(path, m.freelist * 4096 + 16, {reinterpret_cast<const char*>(&m.root), 8});
  ToolRun bad = Tool("check " + path);
  // Status 1 means check found faults, and the fault line names the page and how it was reached.
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("page " + std::to_string(m.root) + ": reachable (as top-level bucket) and free"), std::string::npos)
      << bad.out;
  // The tool removes its ".lock" file even when check fails.
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

// An inline bucket is stored inside its parent's value, so used_bytes must equal the image of leaf
// page 3 alone, with no second count of the inline bucket's bytes.
TEST(StoreTool, StatsCountInlineBucketBytesOnce) {
  ScratchDir dir;
  std::string path = dir.File("inline.db");
  // The inline bucket's bytes are part of the value of "b" on page 3.
  const std::vector<Entry> top = {{"b", InlineBucket({{"k", "v"}}), true}};
  // Written by hand: an empty freelist on page 2 and a single leaf on page 3.
  HandFile().Freelist(2, {}).Leaf(3, top).Write(path, 3, 2);
  CheckResult r;
  ASSERT_TRUE(CheckFile(path, nullptr, &r).ok());
  EXPECT_TRUE(r.faults.empty());
  EXPECT_EQ(r.stats.used_bytes, LeafImage(3, top).size());
  EXPECT_EQ(r.stats.inline_buckets, 1u);
}

// The same out-of-order pair "y", "x" sits in inline bucket "i" and in bucket "n" on page 5, both
// under "a"; each fault names its bucket by its full path, and the one on its own page also names
// the page.
TEST(StoreTool, FaultsNameNestedBucketsByTheirPath) {
  ScratchDir dir;
  std::string path = dir.File("names.db");
  const std::vector<Entry> unordered = {{"y", "1"}, {"x", "2"}};
  HandFile()
      .Freelist(2, {})
      .Leaf(3, {{"a", BucketValue(4), true}})
      .Leaf(4, {{"i", InlineBucket(unordered), true}, {"n", BucketValue(5), true}})
      .Leaf(5, unordered)
      .Write(path, 3, 2);
  ToolRun check = Tool("check " + path);
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out,
            "inline bucket \"a/i\": key \"x\" not above the key before it\n"
            "page 5 (bucket \"a/n\"): key \"x\" not above the key before it\n");
}

// Keys out of order hide "b" from a lookup by name while a cursor lists it.
TEST(StoreTool, DumpFailsOnABucketItCannotOpen) {
  ScratchDir dir;
  std::string path = dir.File("hidden.db");
  HandFile()
      .Freelist(2, {})
      .Leaf(3, {{"b", InlineBucket({}), true}, {"a", InlineBucket({{"k", "v"}}), true}})
      .Write(path, 3, 2);
  // dump cannot open "b" and ends with 2, while check reports the disorder as a fault and ends
  // with 1.
  EXPECT_EQ(Tool("dump " + path).code, 2);
  EXPECT_EQ(Tool("check " + path).code, 1);
}

// A file that went through many deletes keeps its size; its compacted copy
// holds the same buckets, keys and values in fewer pages.
TEST(StoreTool, CompactOfAFileAfterManyDeletesIsSmallerAndDumpsTheSame) {
  ScratchDir dir;
  const std::string source = dir.File("used.db"), target = dir.File("compact.db");
  {
    auto db = OpenOrDie(source);
    // Ten transactions of 500 keys give "key0" to "key4999" in "a", each with a 200-byte value,
    // and 5000 keys in "nested"; CreateBucketIfNotExists lets later batches reuse the buckets the
    // first batch made.
    for (int batch = 0; batch < 10; ++batch) {
      ASSERT_TRUE(db->Update([&](Tx& tx) {
                    Bucket* a = nullptr;
                    Bucket* n = nullptr;
                    if (Status s = tx.CreateBucketIfNotExists("a", &a); !s.ok()) return s;
                    if (Status s = a->CreateBucketIfNotExists("nested", &n); !s.ok()) return s;
                    for (int i = batch * 500; i < (batch + 1) * 500; ++i) {
                      if (Status s = a->Put("key" + std::to_string(i), std::string(200, char('a' + i % 26))); !s.ok()) {
                        return s;
                      }
                      if (Status s = n->Put(std::to_string(i), "v"); !s.ok()) return s;
                    }
                    return tx.CreateBucketIfNotExists("empty");
                  }).ok());
    }
    ASSERT_TRUE(db->Update([](Tx& tx) {
                  Bucket* a = tx.GetBucket("a");
                  // Nine of every ten keys of "a" are deleted, which leaves the 500 keys whose
                  // numbers are multiples of 10, key4990 the last of them; "nested" keeps all
                  // 5000.
                  for (int i = 0; i < 5000; ++i) {
                    if (i % 10 == 0) continue;
                    if (Status s = a->Delete("key" + std::to_string(i)); !s.ok()) return s;
                  }
                  return Status::OK();
                }).ok());
  }
  ToolRun run = Tool("compact " + source + " " + target, true);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("compacted " + source), std::string::npos) << run.out;
  EXPECT_EQ(Tool("check " + target).out, "ok\n");
  ToolRun before = Tool("dump " + source), after = Tool("dump " + target);
  EXPECT_EQ(before.code, 0);
  // Equal dumps show the copy holds the same buckets, keys and values, and key4990 shows the kept
  // keys are in it.
  EXPECT_TRUE(after.out == before.out);
  EXPECT_NE(after.out.find("\"key4990\""), std::string::npos);
  // The target must be under half the size of the source: the source keeps its full size after the
  // deletes, while the copy holds only what is left.
  EXPECT_LT(std::filesystem::file_size(target) * 2, std::filesystem::file_size(source));
  EXPECT_FALSE(std::filesystem::exists(target + ".lock"));
}

// A refused or failed compaction says why, ends with status 1 and leaves no
// target behind (nor changes one that was there).
TEST(StoreTool, CompactRefusesAFileInUseAnExistingTargetAndADamagedFile) {
  ScratchDir dir;
  const std::string sound = dir.File("sound.db"), held = dir.File("held.db"), damaged = dir.File("damaged.db");
  const std::string existing = dir.File("existing.db");
  // "sound" is created and closed at once, so it is a valid file that nobody holds; holder keeps
  // "held" open through the whole loop, so compact finds it in use.
  OpenOrDie(sound).reset();
  auto holder = OpenOrDie(held);
  // "b" is listed but hidden from a lookup by its name.
  HandFile()
      .Freelist(2, {})
      .Leaf(3, {{"b", InlineBucket({}), true}, {"a", InlineBucket({{"k", "v"}}), true}})
      .Write(damaged, 3, 2);
  // An existing target with content "keep"; after the loop its bytes must still be exactly that.
  std::ofstream(existing) << "keep";
  struct Case {
    std::string source, target, message;
  };
  // The damaged source fails during the copy with "bucket not found", because "b" cannot be found
  // by its name; the missing source is matched only up to its path.
  const Case cases[] = {
      {held, dir.File("t1.db"), held + " is open in another process; stop the service first"},
      {sound, existing, existing + " exists; the copy goes to a new file only"},
      {damaged, dir.File("t2.db"), "cannot copy " + damaged + " to " + dir.File("t2.db") + ": bucket not found"},
      {dir.File("missing.db"), dir.File("t3.db"), "cannot copy " + dir.File("missing.db") + " to " + dir.File("t3.db")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ToolRun run = Tool("compact " + c.source + " " + c.target, true);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("vesk-store: compact: " + c.message), std::string::npos) << run.out;
    // Every refused run must leave no target behind; the existing file is checked after the loop
    // instead.
    if (c.target != existing) {
      EXPECT_FALSE(std::filesystem::exists(c.target));
    }
  }
  EXPECT_EQ(ReadFileBytes(existing), "keep");
}

}  // namespace
}  // namespace vesk::store::testing
