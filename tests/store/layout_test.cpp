// Files that follow the format but are laid out otherwise than this engine
// writes them: it reads and changes them and leaves them sound.
#include "hand_file.h"
#include "store/format.h"
#include "store_test_util.h"

namespace vesk::store::testing {
namespace {

using Contents = std::map<std::string, std::string>;

// Every key of every bucket as "bucket/key", nested buckets below their parent.
Contents Read(DB& db) {
  // Each top-level key whose GetBucket yields a bucket is walked, and nested buckets are walked in
  // turn at any depth, so names like "b/c/k" appear for deeper buckets; the result is compared
  // with Layout::after.
  Contents out;
  // The walk calls itself through `walk`, which a plain auto lambda cannot do inside its own
  // initializer.
  std::function<void(Bucket*, const std::string&)> walk = [&](Bucket* b, const std::string& prefix) {
    Cursor c = b->NewCursor();
    for (c.First(); c.Valid(); c.Next()) {
      std::string name = prefix + std::string(c.key());
      if (!c.IsBucket()) {
        out[name] = std::string(c.value());
      } else if (Bucket* nested = b->GetBucket(c.key())) {
        walk(nested, name + "/");
      }
    }
  };
  Status s = db.View([&](Tx& tx) {
    Cursor top = tx.NewCursor();
    for (top.First(); top.Valid(); top.Next()) {
      // Keys for which GetBucket yields nothing are skipped, not reported.
      if (Bucket* b = tx.GetBucket(top.key())) walk(b, std::string(top.key()) + "/");
    }
    // Returning the transaction's status lets a fault met while reading surface in `s` rather than
    // pass as an empty result.
    return tx.status();
  });
  EXPECT_TRUE(s.ok()) << s.ToString();
  return out;
}

using Change = std::function<Status(Tx&)>;

// A missing bucket turns into BucketNotFound, so the commit fails loudly instead of changing
// nothing.
Change InBucket(const char* name, std::function<Status(Bucket&)> fn) {
  // `name` is kept as a pointer, so it must outlive the change; the callers pass string literals.
  return [name, fn](Tx& tx) {
    Bucket* b = tx.GetBucket(name);
    return b != nullptr ? fn(*b) : Status::BucketNotFound();
  };
}

// One case: the file to write, changes committed one Update each, and the contents expected after
// all of them.
struct Layout {
  const char* name;
  HandFile file;  // root page 3, freelist page 2
  std::vector<Change> commits;
  Contents after;
};

std::vector<Layout> Layouts() {
  // Stops at the first failed delete and returns its status.
  auto del = [](std::vector<std::string> keys) {
    return InBucket("b", [keys](Bucket& b) {
      for (const std::string& k : keys) {
        if (Status s = b.Delete(k); !s.ok()) return s;
      }
      return Status::OK();
    });
  };
  auto put = [](const char* k, const char* v) { return InBucket("b", [=](Bucket& b) { return b.Put(k, v); }); };
  return {
      {"top-level root is a branch with one child",
       HandFile().Freelist(2, {}).Branch(3, {{"b", 4}}).Leaf(4, {{"b", InlineBucket({{"k", "v"}}), true}}),
       {[](Tx& tx) { return tx.DeleteBucket("b"); },
        [](Tx& tx) {
          // "c" is created after "b" is gone, so the single-child branch must be emptied and then
          // grown again.
          Bucket* c = nullptr;
          if (Status s = tx.CreateBucket("c", &c); !s.ok()) return s;
          return c->Put("k", "v2");
        }},
       {{"c/k", "v2"}}},
      {"bucket root is a branch with one child",
       HandFile().Freelist(2, {}).Leaf(3, {{"b", BucketValue(4), true}}).Branch(4, {{"k", 5}}).Leaf(5, {{"k", "v"}}),
       {del({"k"}), put("k2", "v2")},
       {{"b/k2", "v2"}}},
      {"bucket root is a chain of branches with one child each",
       HandFile()
           .Freelist(2, {})
           .Leaf(3, {{"b", BucketValue(4), true}})
           .Branch(4, {{"k", 5}})
           .Branch(5, {{"k", 6}})
           .Leaf(6, {{"k", "v"}, {"l", "w"}}),
       {del({"k", "l"}), put("m", "x")},
       {{"b/m", "x"}}},
      {"leaves at different depths",
       HandFile()
           .Freelist(2, {})
           .Leaf(3, {{"b", BucketValue(4), true}})
           .Branch(4, {{"a", 5}, {"m", 6}})
           .Leaf(5, {{"a", "1"}, {"b", "2"}})
           .Branch(6, {{"m", 7}})
           .Leaf(7, {{"m", "3"}, {"n", "4"}}),
       {del({"b"}), del({"n"})},
       {{"b/a", "1"}, {"b/m", "3"}}},
  };
}

TEST(StoreLayout, DeletingAndMergingInForeignLayoutsKeepsTheFileSound) {
  ScratchDir dir;
  std::string path = dir.File("layout.db");
  for (const Layout& l : Layouts()) {
    SCOPED_TRACE(l.name);
    // Root 3 and freelist 2 match every case; the previous case's file is overwritten.
    l.file.Write(path, 3, 2);
    ExpectSound(path);  // the layout follows the format
    {
      // The first handle lives only in this block, so it is released before the file is checked
      // and opened again.
      auto db = OpenOrDie(path);
      ASSERT_NE(db, nullptr);
      for (size_t i = 0; i < l.commits.size(); ++i) {
        Status s = db->Update(l.commits[i]);
        ASSERT_TRUE(s.ok()) << "commit " << i << ": " << s.ToString();
      }
      EXPECT_EQ(Read(*db), l.after);
    }
    ExpectSound(path);
    auto db = OpenOrDie(path);
    ASSERT_NE(db, nullptr);
    // The same contents after reopening show the changes reached the file, not only the open
    // handle.
    EXPECT_EQ(Read(*db), l.after);
  }
}

// The deepest shape the limits allow: buckets nested kMaxDepth deep, each a
// tree of kMaxDepth levels of branches with one child, with "b" naming the
// next bucket down and the innermost holding b=v.
TEST(StoreLayout, DeepestTreesInTheDeepestNestingAreRead) {
  ScratchDir dir;
  std::string path = dir.File("deepest.db");
  HandFile f;
  // Top-level root 3 names bucket "b" with its root at page 4.
  f.Freelist(2, {}).Leaf(3, {{"b", BucketValue(4), true}});
  uint64_t id = 4;
  // Each nesting takes kMaxDepth consecutive pages, kMaxDepth-1 branches then a leaf; if kMaxDepth
  // were 3, nesting 1 is branches 4, 5 and leaf 6 naming 7, nesting 2 is 7, 8 and leaf 9 naming
  // 10, and nesting 3 ends at leaf 12 with b=v.
  for (size_t nesting = 1; nesting <= format::kMaxDepth; ++nesting) {
    for (size_t level = 1; level < format::kMaxDepth; ++level, ++id) f.Branch(id, {{"b", id + 1}});
    if (nesting < format::kMaxDepth) {
      // The bucket's root is the page right after this leaf, where the next nesting's first branch
      // goes.
      f.Leaf(id, {{"b", BucketValue(id + 1), true}});
    } else {
      f.Leaf(id, {{"b", "v"}});
    }
    ++id;
  }
  f.Write(path, 3, 2);
  ExpectSound(path);
  auto db = OpenOrDie(path);
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(db->View([](Tx& tx) {
                Bucket* b = tx.GetBucket("b");
                // Nesting 1 came from tx.GetBucket; a null bucket ends the descent so the check
                // below sees nullopt instead of crashing.
                for (size_t nesting = 2; nesting <= format::kMaxDepth && b != nullptr; ++nesting) b = b->GetBucket("b");
                EXPECT_EQ(b != nullptr ? b->Get("b") : std::nullopt, "v");
                return tx.status();
              }).ok());
}

}  // namespace
}  // namespace vesk::store::testing
