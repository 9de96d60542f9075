// The vesk-store tool as an operator runs it, and its JSON strings.
#include <sys/wait.h>

#include <cstdio>

#include "store_test_util.h"
#include "vesk-store/json_text.h"

namespace vesk::store::testing {
namespace {

struct ToolRun {
  int code;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  std::string cmd = std::string(VESK_STORE_TOOL) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ToolRun r{-1, {}};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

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
    tool::AppendJsonString(&out, in);
    EXPECT_EQ(out, want);
  }
}

TEST(StoreTool, CheckDumpAndStats) {
  ScratchDir dir;
  std::string path = dir.File("t.db");
  {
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
    EXPECT_EQ(check.code, 0);
    EXPECT_EQ(check.out, "ok\n");
  }
  ToolRun dump = Tool("dump " + path);
  EXPECT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out,
            "{\n  \"a\": {\n    \"k1\": \"v\\u00ff\",\n    \"n\": {\n      \"x\": \"y\"\n    }\n  },\n"
            "  \"empty\": {}\n}\n");
  EXPECT_EQ(Tool("dump " + path + " a").out, "{\n  \"k1\": \"v\\u00ff\",\n  \"n\": {\n    \"x\": \"y\"\n  }\n}\n");
  EXPECT_EQ(Tool("dump " + path + " missing").code, 2);

  ToolRun stats = Tool("stats " + path);
  EXPECT_EQ(stats.code, 0);
  EXPECT_NE(stats.out.find("buckets      3 (2 inline)"), std::string::npos) << stats.out;
  EXPECT_NE(stats.out.find("keys         5"), std::string::npos) << stats.out;

  // A page both reachable and free: list the root leaf as the only free page.
  std::string bytes = ReadFileBytes(path);
  format::Meta m0, m1;
  std::memcpy(&m0, bytes.data() + 16, sizeof m0);
  std::memcpy(&m1, bytes.data() + 4096 + 16, sizeof m1);
  const format::Meta& m = m0.txid > m1.txid ? m0 : m1;
  uint16_t one = 1;
  PatchFile(path, m.freelist * 4096 + 10, {reinterpret_cast<const char*>(&one), 2});
  PatchFile(path, m.freelist * 4096 + 16, {reinterpret_cast<const char*>(&m.root), 8});
  ToolRun bad = Tool("check " + path);
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("page " + std::to_string(m.root) + ": reachable (as top-level bucket) and free"), std::string::npos)
      << bad.out;
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));
}

}  // namespace
}  // namespace vesk::store::testing
