// A store file of its own for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "store/store.h"
#include "support/tempdir.h"

namespace vesk::testing {

class StoreFixture : public ::testing::Test {
 protected:
  // Each test starts with a store file of its own.
  void SetUp() override { Open(); }
  void Open() {
    // The old DB is closed before the same file is opened again, so data written before a reopen
    // stays.
    db_.reset();
    ASSERT_TRUE(store::DB::Open(dir_.File("test.db"), store::Options{}, &db_).ok());
  }
  store::DB& db() { return *db_; }

  // Puts raw bytes, as another installation may have written them.
  void PutRaw(std::string_view bucket, std::string_view key, std::string_view value) {
    ASSERT_TRUE(db_->Update([&](store::Tx& tx) {
                     store::Bucket* b = nullptr;
                     store::Status s = tx.CreateBucketIfNotExists(bucket, &b);
                     return s.ok() ? b->Put(key, value) : s;
                   }).ok());
  }
  // Returns nullopt when the bucket or key is absent; the View status is ignored.
  std::optional<std::string> GetRaw(std::string_view bucket, std::string_view key) {
    std::optional<std::string> out;
    (void)db_->View([&](store::Tx& tx) {
      if (store::Bucket* b = tx.GetBucket(bucket)) {
        if (auto v = b->Get(key)) out = std::string(*v);
      }
      return store::Status::OK();
    });
    return out;
  }
  bool HasBucket(std::string_view name) {
    bool has = false;
    (void)db_->View([&](store::Tx& tx) {
      has = tx.GetBucket(name) != nullptr;
      return store::Status::OK();
    });
    return has;
  }

  // Declared before db_, so db_ is destroyed first and the DB is closed before the directory goes.
  TempDir dir_;
  std::unique_ptr<store::DB> db_;
};

}  // namespace vesk::testing
