// Bodies made while they are sent (BodySource): framed by their announced
// size, taken piece by piece, and ended as soon as the client is gone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

// Gives `pieces` in order, `rounds` times, while it announces `announced`
// bytes; tells when
// it was asked for its body, how many pieces the server took, and when it
// is gone.
class Pieces final : public BodySource {
 public:
  struct Log {
    bool asked = false;
    std::size_t taken = 0;
    std::promise<void> gone;
  };

  Pieces(std::uint64_t announced, std::vector<std::string> pieces, std::size_t rounds, Log& log)
      : announced_(announced), pieces_(std::move(pieces)), rounds_(rounds), log_(log) {}
  ~Pieces() override { log_.gone.set_value(); }

  std::uint64_t size() const override { return announced_; }
  void WriteTo(const Write& write) override {
    log_.asked = true;
    for (std::size_t round = 0; round < rounds_; ++round) {
      for (const std::string& p : pieces_) {
        if (!write(p)) return;
        ++log_.taken;
      }
    }
  }

 private:
  std::uint64_t announced_;
  std::vector<std::string> pieces_;
  std::size_t rounds_;
  Log& log_;
};

class SourceTest : public ::testing::Test {
 protected:
  // Answers GET and HEAD of /s with the next source handed to Serve.
  void SetUp() override {
    Handler h = [this](Request&, Response& res) {
      res.Set("Content-Type", "application/octet-stream");
      res.source = std::move(next_);
    };
    server_.Handle("GET", "/s", h);
    server_.Handle("HEAD", "/s", h);
    running_ = std::make_unique<Running>(server_);
  }

  Pieces::Log& Serve(std::uint64_t announced, std::vector<std::string> pieces, std::size_t rounds = 1) {
    logs_.push_back(std::make_unique<Pieces::Log>());
    next_ = std::make_unique<Pieces>(announced, std::move(pieces), rounds, *logs_.back());
    return *logs_.back();
  }

  static bool Gone(Pieces::Log& log) {
    // Bounded only so that a fault fails the test instead of hanging it.
    return log.gone.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }

  uint16_t port() const { return running_->port(); }

  std::vector<std::unique_ptr<Pieces::Log>> logs_;  // outlive every source
  Server server_;
  std::unique_ptr<Running> running_;
  std::unique_ptr<BodySource> next_;
};

TEST_F(SourceTest, PiecesGoOutAsOneBodyWithItsLengthAndTheConnectionStaysOpen) {
  Client c(port());
  Pieces::Log& first = Serve(11, {"hello", " ", "world"});
  ASSERT_TRUE(c.Send(RequestText("GET", "/s")));
  std::optional<testing::Reply> r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->Header("Content-Length"), "11");
  EXPECT_EQ(r->body, "hello world");
  ASSERT_TRUE(Gone(first));
  EXPECT_EQ(first.taken, 3u);

  // HEAD tells the length and never asks for the body.
  Pieces::Log& head = Serve(11, {"hello world"});
  ASSERT_TRUE(c.Send(RequestText("HEAD", "/s")));
  r = c.Read(true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Header("Content-Length"), "11");
  EXPECT_TRUE(r->body.empty());
  ASSERT_TRUE(Gone(head));
  EXPECT_FALSE(head.asked);
}

// A source that breaks its announced size ends the connection: the client
// sees a body cut short, never bytes it would take for the next answer.
TEST_F(SourceTest, ASourceThatBreaksItsSizeEndsTheConnection) {
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::vector<std::string> pieces;
    std::size_t taken;
  };
  const Case cases[] = {
      {"short", 10, {"abc", "de"}, 2},
      {"long", 4, {"abc", "de", "f"}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Client c(port());
    Pieces::Log& log = Serve(k.announced, k.pieces);
    ASSERT_TRUE(c.Send(RequestText("GET", "/s")));
    EXPECT_FALSE(c.Read());  // the connection ends before the announced body
    ASSERT_TRUE(Gone(log));
    EXPECT_EQ(log.taken, k.taken);
  }
}

TEST_F(SourceTest, AClientGoneMidwayEndsTheSourceAtOnce) {
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::size_t kPieces = 16 * 1024;  // 1 GiB: far more than any socket buffers hold
  Pieces::Log& log = Serve(std::uint64_t{kPiece} * kPieces, {std::string(kPiece, 'x')}, kPieces);
  int fd = testing::ConnectLoopback(port(), 4096);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(testing::SendAll(fd, RequestText("GET", "/s")));
  char some[4096];
  ASSERT_GT(::recv(fd, some, sizeof some, 0), 0);  // the transfer has begun
  ::close(fd);
  ASSERT_TRUE(Gone(log));
  EXPECT_TRUE(log.asked);
  EXPECT_LT(log.taken, kPieces);
}

}  // namespace
}  // namespace vesk::http
