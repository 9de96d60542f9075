#include "compact.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace vesk::store::tool {
namespace {

// Puts entries into the target in the order they come, committing whenever a
// batch is full; a bucket is found again by its path after each commit.
class Filler {
 public:
  Filler(DB& target, uint64_t batch_bytes) : target_(target), batch_bytes_(batch_bytes) {}

  Status Begin() {
    if (Status s = target_.Begin(true, &tx_); !s.ok()) return s;
    return tx_->FillPagesWhole();
  }
  Status Finish() { return tx_->Commit(); }

  // Creates the bucket `name` inside the one at `path` (the top level when empty).
  Status CreateBucket(const std::vector<std::string>& path, std::string_view name) {
    if (path.empty()) return tx_->CreateBucket(name);
    Bucket* parent = nullptr;
    if (Status s = Find(path, &parent); !s.ok()) return s;
    return parent->CreateBucket(name);
  }

  Status Put(const std::vector<std::string>& path, std::string_view key, std::string_view value) {
    if (pending_ >= batch_bytes_) {
      if (Status s = tx_->Commit(); !s.ok()) return s;
      if (Status s = Begin(); !s.ok()) return s;
      bucket_ = nullptr;
      pending_ = 0;
    }
    Bucket* b = nullptr;
    if (Status s = Find(path, &b); !s.ok()) return s;
    pending_ += key.size() + value.size();
    return b->Put(key, value);
  }

 private:
  // The bucket at a non-empty path in the open transaction; the last one found
  // is kept, since entries come bucket by bucket.
  Status Find(const std::vector<std::string>& path, Bucket** out) {
    if (bucket_ == nullptr || path != bucket_path_) {
      Bucket* b = tx_->GetBucket(path.front());
      for (size_t i = 1; b != nullptr && i < path.size(); ++i) b = b->GetBucket(path[i]);
      if (b == nullptr) return tx_->status().ok() ? Status::BucketNotFound() : tx_->status();
      bucket_ = b;
      bucket_path_ = path;
    }
    *out = bucket_;
    return Status::OK();
  }

  DB& target_;
  const uint64_t batch_bytes_;
  std::unique_ptr<Tx> tx_;
  uint64_t pending_ = 0;  // bytes put since the last commit
  Bucket* bucket_ = nullptr;
  std::vector<std::string> bucket_path_;
};

// Copies the entries under cursor `c`, the content of the bucket at `path`;
// `nested` opens the source bucket of an entry that is one. The store bounds
// how deep buckets nest, and so this recursion.
Status CopyEntries(Tx& source, Cursor c, const std::function<Bucket*(std::string_view)>& nested,
                   std::vector<std::string>& path, Filler& out) {
  for (c.First(); c.Valid(); c.Next()) {
    if (!c.IsBucket()) {
      if (path.empty()) return Status::Corruption("top-level key is not a bucket");
      if (Status s = out.Put(path, c.key(), c.value()); !s.ok()) return s;
      continue;
    }
    Bucket* b = nested(c.key());
    if (b == nullptr) return source.status().ok() ? Status::BucketNotFound() : source.status();
    if (Status s = out.CreateBucket(path, c.key()); !s.ok()) return s;
    path.emplace_back(c.key());
    Status s = CopyEntries(source, b->NewCursor(), [b](std::string_view k) { return b->GetBucket(k); }, path, out);
    path.pop_back();
    if (!s.ok()) return s;
  }
  return source.status();
}

}  // namespace

Status Compact(const std::string& source, const std::string& target, uint64_t batch_bytes) {
  Options read_only;
  read_only.read_only = true;
  std::unique_ptr<DB> from;
  if (Status s = DB::Open(source, read_only, &from); !s.ok()) return s;
  std::unique_ptr<DB> to;
  if (Status s = DB::Open(target, {}, &to); !s.ok()) return s;
  Status s;
  {
    Filler filler(*to, batch_bytes);
    s = filler.Begin();
    if (s.ok()) {
      s = from->View([&](Tx& tx) {
        std::vector<std::string> path;
        return CopyEntries(tx, tx.NewCursor(), [&](std::string_view k) { return tx.GetBucket(k); }, path, filler);
      });
    }
    if (s.ok()) s = filler.Finish();
  }  // an unfinished batch is rolled back here, before the close waits for it
  Status closed = to->Close();
  return s.ok() ? closed : s;
}

}  // namespace vesk::store::tool
