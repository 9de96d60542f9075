// The three large listings (documents, stock entries, applications) go out
// chunked while they are written, byte for byte what the whole list written
// at once gives; small ones keep their length. A client gone midway ends
// the listing's read transaction.
#include <sys/socket.h>
#include <unistd.h>

#include "application/delivery/http/application_handler.h"
#include "documents/fixture.h"
#include "json/json.h"
#include "persistence/transactions.h"
#include "store/check.h"
#include "support/wait.h"

namespace vesk::documents::testing {
namespace {

using http::testing::Client;
using http::testing::Reply;
using http::testing::RequestText;

class StreamedListings : public Documents {
 protected:
  void SetUp() override {
    Documents::SetUp();
    application::NewApplicationHandler(applications_server_, app_);
    applications_running_ = std::make_unique<http::testing::Running>(applications_server_);
  }
  void TearDown() override {
    applications_running_.reset();
    Documents::TearDown();
  }

  // `n` applications with raw texts (the listing leaves them out), in one commit.
  void StoreApplications(int n) {
    ASSERT_FALSE(persistence::Update(db(), [&](store::Tx& tx) -> Error {
      for (int i = 0; i < n; ++i) {
        models::Application a;
        a.Id = "app-" + std::to_string(1000 + i);
        a.Status = std::string(application::kCompleted);
        a.ApiKey = "secret";
        a.RequestRawXML = std::string(500, 'x');
        if (Error err = applications_->StoreWithTx(a, tx)) return err;
      }
      return Error();
    }));
  }

  // The applications listing as the whole list gives it.
  std::string ApplicationsWhole() {
    std::vector<models::Application> all = applications_->Fetch().value();
    for (models::Application& a : all) {
      a.ApiKey = models::kApiKeyMask;
      a.RequestRawXML.clear();
    }
    return json::Marshal(all).value() + "\n";
  }
  // The documents listing as the whole list gives it: display dates filled.
  std::string DocumentsWhole(const std::string& e) {
    std::vector<models::VetDocument> all = vetdocuments_->GetByEnterprise(e).value();
    for (models::VetDocument& d : all) {
      d.DateOfProduction = d.CertifiedConsignment.Batch.DateOfProduction.String(false);
      d.ExpiryDate = d.CertifiedConsignment.Batch.ExpiryDate.String(false);
    }
    return json::Marshal(all).value() + "\n";
  }

  // The high-water mark of the store file after `commits` commits that each
  // replace a value of a page's size: it hardly moves while no reader holds
  // old pages.
  uint64_t HighWaterAfterChurn(int commits) {
    for (int i = 0; i < commits; ++i) {
      EXPECT_FALSE(persistence::Update(db(), [&](store::Tx& tx) -> Error {
        store::Bucket* b = nullptr;
        if (store::Status s = tx.CreateBucketIfNotExists("churn", &b); !s.ok()) return Error::New(s.ToString());
        return persistence::StatusError(b->Put("k", std::string(db().page_size(), char('a' + i % 26))));
      }));
    }
    store::CheckResult r;
    EXPECT_TRUE(store::CheckFile(dir_.File("test.db"), nullptr, &r).ok());
    return r.stats.pgid;
  }

  http::Server applications_server_;
  std::unique_ptr<http::testing::Running> applications_running_;
};

TEST_F(StreamedListings, LargeListingsGoOutChunkedAsTheWholeListWouldAndSmallOnesWithTheirLength) {
  const std::string e = Enterprise(0);
  FetchDocuments(e, 60);
  FetchStockEntries(e, 130);
  StoreApplications(400);
  struct Case {
    const char* name;
    uint16_t port;
    std::string target;
    std::string whole;
  };
  const Case cases[] = {
      {"documents", running_->port(), At(e, "vetdocuments"), DocumentsWhole(e)},
      {"stock entries", running_->port(), At(e, "stockentries"),
       json::Marshal(stockentries_->GetByEnterprise(e).value()).value() + "\n"},
      {"applications", applications_running_->port(), "/applications", ApplicationsWhole()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.whole.size(), 128u * 1024) << "more than one piece";
    Client client(c.port);
    ASSERT_TRUE(client.Send(RequestText("GET", c.target)));
    std::optional<Reply> r = client.Read();
    ASSERT_TRUE(r) << "chunks framed as the protocol has them";
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->Header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(r->Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(r->Header("Content-Length"), "");
    EXPECT_TRUE(r->body == c.whole) << r->body.size() << " bytes against " << c.whole.size();

    // The last chunk ended the body exactly: the connection serves the next request.
    ASSERT_TRUE(client.Send(RequestText("GET", c.target + "?pretty")));
    r = client.Read();
    ASSERT_TRUE(r);
    std::string compact = c.whole, indented;
    compact.pop_back();
    json::Indent(compact, indented);
    EXPECT_EQ(r->Header("Content-Length"), std::to_string(indented.size() + 1)) << "the indented form is whole";
    EXPECT_TRUE(r->body == indented + "\n");

    // An HTTP/1.0 client knows no chunks: the body ends with the connection.
    Client old(c.port);
    ASSERT_TRUE(old.Send("GET " + c.target + " HTTP/1.0\r\n\r\n"));
    r = old.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Header("Transfer-Encoding"), "");
    EXPECT_EQ(r->Header("Content-Length"), "");
    EXPECT_EQ(r->Header("Connection"), "close");
    EXPECT_TRUE(r->body == c.whole) << r->body.size() << " bytes against " << c.whole.size();
  }

  // A listing of one piece is answered as every small answer is.
  const Reply small = Call("GET", At(Enterprise(1), "vetdocuments"));
  EXPECT_EQ(small.Header("Content-Length"), "3");
  EXPECT_EQ(small.body, "[]\n");
}

TEST_F(StreamedListings, AClientGoneMidwayEndsTheListingsReadTransaction) {
  const std::string e = Enterprise(0);
  FetchDocuments(e, 1);
  // 10 MB of documents, more than the socket buffers on both sides hold.
  const std::string one = vetdocuments_->GetByEnterprise(e).value().front().UUID;
  const std::string value = *GetRaw(e + "-vetdocuments", one);
  ASSERT_FALSE(persistence::Update(db(), [&](store::Tx& tx) -> Error {
    store::Bucket* b = tx.GetBucket(e + "-vetdocuments");
    for (int i = 0; b != nullptr && i * value.size() < 10'000'000; ++i) {
      if (Error err = persistence::StatusError(b->Put(one + "-" + std::to_string(100000 + i), value))) return err;
    }
    return Error();
  }));
  const int fd = http::testing::ConnectLoopback(running_->port(), 4096);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(http::testing::SendAll(fd, RequestText("GET", At(e, "vetdocuments"))));
  char some[4096];
  ASSERT_GT(::recv(fd, some, sizeof some, 0), 0);

  // While the listing is sent, its read transaction keeps every page freed
  // since from reuse...
  constexpr int kCommits = 50;
  const uint64_t start = HighWaterAfterChurn(1);
  EXPECT_GE(HighWaterAfterChurn(kCommits) - start, uint64_t{kCommits});

  // ... and once the client is gone it no longer does: the connection's
  // thread, the listing's only holder, has ended.
  ::close(fd);
  ASSERT_TRUE(vesk::testing::WaitUntil(
      [&] {
        const uint64_t released = HighWaterAfterChurn(1);
        return HighWaterAfterChurn(kCommits) - released < 10u;
      },
      std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vesk::documents::testing
