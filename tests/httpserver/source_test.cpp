// Bodies made while they are sent (BodySource): framed by their announced
// size, or chunked when it is unknown, taken piece by piece, and ended as
// soon as the client is gone.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_harness.h"

namespace vesk::http {
namespace {

using testing::Client;
using testing::RequestText;
using testing::Running;

// Gives `pieces` in order, `rounds` times, while it announces `announced`
// bytes, then tells whether it handed over its whole body (`whole`); tells
// when it was asked for its body, how many pieces the server took, and when
// it is gone.
class Pieces final : public BodySource {
 public:
  struct Log {
    bool asked = false;
    std::size_t taken = 0;
    std::promise<void> gone;
  };

  Pieces(std::uint64_t announced, std::vector<std::string> pieces, std::size_t rounds, bool whole, Log& log)
      : announced_(announced), pieces_(std::move(pieces)), rounds_(rounds), whole_(whole), log_(log) {}
  ~Pieces() override { log_.gone.set_value(); }

  std::uint64_t size() const override { return announced_; }
  bool WriteTo(const Write& write) override {
    log_.asked = true;
    for (std::size_t round = 0; round < rounds_; ++round) {
      for (const std::string& p : pieces_) {
        if (!write(p)) return false;
        ++log_.taken;
      }
    }
    return whole_;
  }

 private:
  std::uint64_t announced_;
  std::vector<std::string> pieces_;
  std::size_t rounds_;
  bool whole_;
  Log& log_;
};

class SourceTest : public ::testing::Test {
 protected:
  // Answers GET and HEAD of /s with the sources handed to Serve, in turn.
  void SetUp() override {
    Handler h = [this](Request&, Response& res) {
      res.Set("Content-Type", "application/octet-stream");
      std::lock_guard lock(mutex_);
      res.source = std::move(next_.front());
      next_.pop_front();
    };
    server_.Handle("GET", "/s", h);
    server_.Handle("HEAD", "/s", h);
    running_ = std::make_unique<Running>(server_);
  }

  Pieces::Log& Serve(std::uint64_t announced, std::vector<std::string> pieces, std::size_t rounds = 1,
                     bool whole = true) {
    logs_.push_back(std::make_unique<Pieces::Log>());
    std::lock_guard lock(mutex_);
    next_.push_back(std::make_unique<Pieces>(announced, std::move(pieces), rounds, whole, *logs_.back()));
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
  std::mutex mutex_;
  std::deque<std::unique_ptr<BodySource>> next_;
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

constexpr std::uint64_t kUnknown = BodySource::kUnknownSize;

// Raw bytes up to the server's close (at most 10 s: the harness's limit).
std::string AllUntilClose(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST_F(SourceTest, ABodyOfUnknownSizeGoesChunkedAndTheConnectionStaysOpen) {
  // The raw bytes: one chunk a piece, an empty piece none (it would end the
  // body), then the last chunk; the same bytes again answer the next request
  // on the connection, so nothing was left unsent or sent twice.
  const std::string piece(300, 'p');
  const std::string head_end = "Transfer-Encoding: chunked\r\n\r\n";
  const std::string chunks = "5\r\nhello\r\n1\r\n \r\n12c\r\n" + piece + "\r\n0\r\n\r\n";
  const int fd = testing::ConnectLoopback(port());
  ASSERT_GE(fd, 0);
  Serve(kUnknown, {"hello", "", " ", piece});
  Pieces::Log& second = Serve(kUnknown, {"hello", "", " ", piece});
  // Both answers in full; the second request asks to close, so the server ends the stream.
  ASSERT_TRUE(testing::SendAll(fd, RequestText("GET", "/s") + RequestText("GET", "/s", "Connection: close\r\n")));
  const std::string wire = AllUntilClose(fd);
  ::close(fd);
  ASSERT_TRUE(Gone(second));
  const std::size_t first_end = wire.find(head_end);
  ASSERT_NE(first_end, std::string::npos) << wire;
  EXPECT_EQ(wire.find("Content-Length"), std::string::npos) << wire;
  const std::size_t first_body = first_end + head_end.size();
  EXPECT_EQ(wire.substr(first_body, chunks.size()), chunks);
  const std::string rest = wire.substr(first_body + chunks.size());
  EXPECT_EQ(rest.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << rest;
  EXPECT_EQ(rest.substr(rest.size() - chunks.size()), chunks);

  // HEAD tells the framing and never asks for the body.
  Client c(port());
  Pieces::Log& head = Serve(kUnknown, {"hello"});
  ASSERT_TRUE(c.Send(RequestText("HEAD", "/s")));
  std::optional<testing::Reply> r = c.Read(true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Header("Transfer-Encoding"), "chunked");
  ASSERT_TRUE(Gone(head));
  EXPECT_FALSE(head.asked);
  Serve(kUnknown, {"after ", "head"});
  ASSERT_TRUE(c.Send(RequestText("GET", "/s")));
  r = c.Read();
  ASSERT_TRUE(r) << "nothing followed the HEAD answer";
  EXPECT_EQ(r->body, "after head");
}

TEST_F(SourceTest, AnHTTP10ClientGetsABodyOfUnknownSizeUpToTheClose) {
  struct Case {
    const char* name;
    const char* connection;  // the request's Connection line
  };
  for (const Case& k : {Case{"plain", ""}, Case{"keep-alive asked", "Connection: keep-alive\r\n"}}) {
    SCOPED_TRACE(k.name);
    Client c(port());
    Pieces::Log& log = Serve(kUnknown, {"hello", " ", "world"});
    ASSERT_TRUE(c.Send(std::string("GET /s HTTP/1.0\r\n") + k.connection + "\r\n"));
    std::optional<testing::Reply> r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Header("Content-Length"), "");
    EXPECT_EQ(r->Header("Transfer-Encoding"), "");
    EXPECT_EQ(r->Header("Connection"), "close");
    EXPECT_EQ(r->body, "hello world");
    ASSERT_TRUE(Gone(log));
  }
}

// A source that fails midway cuts the chunked body short: no last chunk,
// the connection ends, and the client can tell.
TEST_F(SourceTest, ASourceThatFailsMidwayNeverSendsTheLastChunk) {
  const int fd = testing::ConnectLoopback(port());
  ASSERT_GE(fd, 0);
  Pieces::Log& log = Serve(kUnknown, {"hello"}, 1, false);
  ASSERT_TRUE(testing::SendAll(fd, RequestText("GET", "/s")));
  const std::string wire = AllUntilClose(fd);
  ::close(fd);
  ASSERT_TRUE(Gone(log));
  EXPECT_EQ(wire.substr(wire.size() - 10), "5\r\nhello\r\n") << wire;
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
