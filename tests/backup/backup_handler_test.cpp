// GET "/backup/<file>" through a real server: the bytes of the copy, and a
// client gone midway leaves no read transaction behind.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "backup/delivery/http/backup_handler.h"
#include "store/check.h"
#include "support/captured_log.h"
#include "support/http_harness.h"
#include "support/tempdir.h"
#include "support/wait.h"

namespace vesk::backup {
namespace {

using http::testing::Exchange;
using http::testing::Running;

class BackupRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = persistence::OpenStoreFiles(dir_.path());
    ASSERT_TRUE(opened.ok()) << opened.error().Text();
    files_ = std::move(opened).value();
    NewBackupHandler(server_, std::make_shared<BackupUsecase>(files_));
    running_ = std::make_unique<Running>(server_);
  }

  // Puts `count` values of `size` bytes into vesk.db in one commit.
  void Fill(int count, std::size_t size) {
    ASSERT_TRUE(files_->vesk->Update([&](store::Tx& tx) {
                               store::Bucket* b = nullptr;
                               if (store::Status s = tx.CreateBucketIfNotExists("data", &b); !s.ok()) return s;
                               for (int i = 0; i < count; ++i) {
                                 if (store::Status s = b->Put("k" + std::to_string(i), std::string(size, 'v'));
                                     !s.ok()) {
                                   return s;
                                 }
                               }
                               return store::Status::OK();
                             }).ok());
  }

  // The high-water mark of vesk.db after `commits` commits that each replace
  // a value of a page's size: it hardly moves while no reader holds old pages.
  uint64_t HighWaterAfterChurn(int commits) {
    for (int i = 0; i < commits; ++i) {
      EXPECT_TRUE(files_->vesk->Update([&](store::Tx& tx) {
                                 store::Bucket* b = nullptr;
                                 if (store::Status s = tx.CreateBucketIfNotExists("churn", &b); !s.ok()) return s;
                                 return b->Put("k", std::string(files_->vesk->page_size(), char('a' + i % 26)));
                               }).ok());
    }
    store::CheckResult r;
    EXPECT_TRUE(store::CheckFile(dir_.File("vesk.db"), nullptr, &r).ok());
    return r.stats.pgid;
  }

  testing::TempDir dir_;
  std::shared_ptr<persistence::StoreFiles> files_;
  http::Server server_;
  std::unique_ptr<Running> running_;
};

TEST_F(BackupRouteTest, EachFileIsStreamedAsTheCopyOfItsStateAndOtherNamesAreNotFound) {
  Fill(300, 500);
  for (std::string_view name : persistence::kStoreFileNames) {
    SCOPED_TRACE(name);
    http::testing::Reply r = Exchange(running_->port(), "GET", "/backup/" + std::string(name));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.Header("Content-Disposition"), "attachment; filename=\"" + std::string(name) + "\"");

    // Nothing was committed since, so a copy made here is the same, byte for byte.
    std::unique_ptr<store::Backup> again;
    ASSERT_TRUE(store::Backup::Begin(*files_->Find(name), &again).ok());
    std::string expected;
    ASSERT_TRUE(again->WriteTo([&](std::string_view piece) {
      expected.append(piece);
      return true;
    }));
    EXPECT_EQ(r.body.size(), expected.size());
    EXPECT_TRUE(r.body == expected);

    const std::string copy = dir_.File("copy-" + std::string(name));
    std::ofstream(copy, std::ios::binary) << r.body;
    store::CheckResult check;
    ASSERT_TRUE(store::CheckFile(copy, nullptr, &check).ok());
    EXPECT_TRUE(check.faults.empty()) << check.faults.front();
    EXPECT_EQ(check.stats.txid, again->txid());
  }
  EXPECT_GT(Exchange(running_->port(), "GET", "/backup/vesk.db").body.size(), 300u * 500);
  for (const char* other : {"/backup/other.db", "/backup/", "/backup/vesk.db.lock"}) {
    EXPECT_EQ(Exchange(running_->port(), "GET", other).status, 404) << other;
  }
}

TEST_F(BackupRouteTest, AClientGoneMidwayLeavesNoReaderBehind) {
  testing::CapturedLog log(log::Level::kInfo);
  Fill(2000, 5000);  // 10 MB: more than the socket buffers on both sides hold
  const int fd = http::testing::ConnectLoopback(running_->port(), 4096);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(http::testing::SendAll(fd, http::testing::RequestText("GET", "/backup/vesk.db")));
  char some[4096];
  ASSERT_GT(::recv(fd, some, sizeof some, 0), 0);

  // While the copy is being taken, its read transaction keeps every page
  // freed since from reuse...
  constexpr int kCommits = 50;
  const uint64_t start = HighWaterAfterChurn(1);
  const uint64_t held = HighWaterAfterChurn(kCommits);
  EXPECT_GE(held - start, uint64_t{kCommits});

  // ... and once the client is gone it no longer does.
  ::close(fd);
  ASSERT_TRUE(testing::WaitUntil([&] { return log.Text().find("backup of vesk.db cut short") != std::string::npos; },
                                 std::chrono::seconds(10)))
      << log.Text();
  const uint64_t released = HighWaterAfterChurn(1);
  EXPECT_LT(HighWaterAfterChurn(kCommits) - released, 10u);
}

}  // namespace
}  // namespace vesk::backup
