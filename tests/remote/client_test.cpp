// The two call forms against the sandbox: what goes over the wire, what
// comes back, and the limits and checks that end a call without an answer.
#include "remote/client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "support/sandbox.h"

namespace vesk::remote {
namespace {

using vesk::testing::Injection;
using vesk::testing::ReceivedRequest;
using vesk::testing::Sandbox;
using vesk::testing::SandboxConfig;

constexpr std::string_view kDictionary = "/platform/services/2.1/DictionaryService";
constexpr std::string_view kApplications = "/platform/services/2.1/ApplicationManagementService";
// A unit-list request for 2 items from offset 0. Its answer is checked for the same count and
// offset.
const std::string kUnitList =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:ws=\"http://api.vesk.example/schema/cdm/registry/ws-definitions/v2\" "
    "xmlns:base=\"http://api.vesk.example/schema/cdm/base\"><soapenv:Header/><soapenv:Body>"
    "<ws:getUnitListRequest><base:listOptions><base:count>2</base:count><base:offset>0</base:offset>"
    "</base:listOptions></ws:getUnitListRequest></soapenv:Body></soapenv:Envelope>";

// One sandbox, with a fixed login and password, is shared by the suite. Each test resets it, so
// every test's recorded requests start from none.
class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SandboxConfig config;
    config.login = "wire-login";
    config.password = "wire-pass";
    sandbox_ = &vesk::testing::SharedSandbox(config);
  }
  void SetUp() override { sandbox_->Reset(); }

  // These options use the sandbox's credentials and trust its CA file, with default limits.
  static Options Trusting() {
    return Options{{sandbox_->login(), sandbox_->password()}, sandbox_->ca_file(), Limits{}};
  }
  static std::string Url(std::string_view path) { return sandbox_->Url(path); }
  // Either call form, so that the shared pool is held to the same bounds.
  static Result<Answer> Call(bool application, const Options& options) {
    return application ? PostApplication(Url(kApplications), "<x/>", options)
                       : Client(options).Post(Url(kDictionary), kUnitList);
  }
  static Sandbox& sandbox() { return *sandbox_; }

  // Set once in SetUpTestSuite and used by every test.
  static Sandbox* sandbox_;
};

Sandbox* ClientTest::sandbox_ = nullptr;

// "Basic " and the base64 of "wire-login:wire-pass".
constexpr std::string_view kBasic = "Basic d2lyZS1sb2dpbjp3aXJlLXBhc3M=";

// The reference form (Client::Post) sends the body unchanged as UTF-8 plain text with Basic
// credentials. It sends no SOAPAction and no Expect header.
TEST_F(ClientTest, ReferenceCallSendsTheEnvelopeAsPlainTextWithBasicCredentials) {
  Client client(Trusting());
  Result<Answer> a = client.Post(Url(kDictionary), kUnitList);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->status_line, "200 OK");
  EXPECT_NE(a->body.find("count=\"2\" offset=\"0\""), std::string::npos) << a->body;

  std::vector<ReceivedRequest> seen = sandbox().Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].target, kDictionary);
  EXPECT_EQ(seen[0].body, kUnitList);
  EXPECT_EQ(seen[0].Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(seen[0].Header("Authorization"), kBasic);
  for (const char* absent : {"SOAPAction", "Expect"}) {
    for (const auto& [name, value] : seen[0].headers) EXPECT_NE(name, absent) << value;
  }
}

// Only the first call gets the injected 200. The second gets the sandbox's SOAP fault, and
// fresh_connection false shows it reused the pooled connection.
TEST_F(ClientTest, ApplicationCallsSendNoContentTypeAndShareKeptAliveConnections) {
  sandbox().Inject(Injection::Status(200, "<Envelope/>", "text/xml").On(std::string(kApplications)).Times(1));
  Result<Answer> first = PostApplication(Url(kApplications), "<Envelope/>", Trusting());
  Result<Answer> second = PostApplication(Url(kApplications), "<Envelope/>", Trusting());
  ASSERT_TRUE(first.ok()) << first.error().Text();
  ASSERT_TRUE(second.ok()) << second.error().Text();
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "<Envelope/>");
  EXPECT_EQ(second->status, 500) << "no application service in the sandbox: a SOAP fault";
  EXPECT_FALSE(second->fresh_connection) << "the pool kept the first call's connection";

  std::vector<ReceivedRequest> seen = sandbox().Requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const ReceivedRequest& r : seen) {
    EXPECT_EQ(r.Header("Authorization"), kBasic);
    for (const auto& [name, value] : r.headers) {
      EXPECT_NE(name, "Content-Type") << value;
      EXPECT_NE(name, "SOAPAction") << value;
    }
  }
}

// Error statuses are answers, not failures. Where the peer gives a status, the expected status
// line carries its standard phrase.
TEST_F(ClientTest, EveryHttpAnswerIsAnAnswerWhateverItsStatus) {
  struct Case {
    Injection injection;
    int status;
    std::string_view line;
    std::string_view body_part;
  } cases[] = {
      {Injection::Html(503), 503, "503 Service Unavailable", "<html>"},
      {Injection::Fault("broken", "Server"), 500, "500 Internal Server Error", "broken"},
      {Injection::Status(404, "gone"), 404, "404 Not Found", "gone"},
  };
  Client client(Trusting());  // one client for several calls, as a synchronisation uses it
  for (Case& c : cases) {
    sandbox().Inject(c.injection.Times(1));
    Result<Answer> a = client.Post(Url(kDictionary), kUnitList);
    ASSERT_TRUE(a.ok()) << a.error().Text();
    EXPECT_EQ(a->status, c.status);
    EXPECT_EQ(a->status_line, c.line);
    EXPECT_NE(a->body.find(c.body_part), std::string::npos) << a->body;
  }
  // A wrong password is refused with 401, and that too is an answer.
  Options wrong = Trusting();
  wrong.credentials.password = "other";
  Result<Answer> refused = Client(wrong).Post(Url(kDictionary), kUnitList);
  ASSERT_TRUE(refused.ok()) << refused.error().Text();
  EXPECT_EQ(refused->status, 401);
}

// Clearing ca_file falls back to the system store, which does not vouch for the sandbox. Both call
// forms fail on the certificate, and no request reaches the sandbox.
TEST_F(ClientTest, AServerTheTrustStoreDoesNotVouchForIsRefusedBeforeAnyRequest) {
  Options system_store = Trusting();
  system_store.ca_file.clear();
  for (bool application : {false, true}) {
    Result<Answer> a = application ? PostApplication(Url(kApplications), "<x/>", system_store)
                                   : Client(system_store).Post(Url(kDictionary), kUnitList);
    ASSERT_FALSE(a.ok());
    EXPECT_NE(a.error().Text().find("certificate"), std::string::npos) << a.error().Text();
  }
  EXPECT_TRUE(sandbox().Requests().empty());
}

// FromSettings reads SSL_CERT_FILE when it builds the options, so the variable is set, then unset,
// then restored to what it was.
TEST_F(ClientTest, TheSettingsOptionsTrustTheBundleNamedBySslCertFile) {
  const char* saved = std::getenv("SSL_CERT_FILE");
  const std::string kept = saved != nullptr ? saved : "";
  setenv("SSL_CERT_FILE", sandbox().ca_file().c_str(), 1);
  Options named = Options::FromSettings({});
  unsetenv("SSL_CERT_FILE");
  Options unnamed = Options::FromSettings({});
  if (saved != nullptr) setenv("SSL_CERT_FILE", kept.c_str(), 1);

  // Only the credentials are replaced, so trust is decided by the CA bundle each set of options
  // picked up.
  named.credentials = unnamed.credentials = Trusting().credentials;
  EXPECT_TRUE(Client(named).Post(Url(kDictionary), kUnitList).ok());
  EXPECT_FALSE(Client(unnamed).Post(Url(kDictionary), kUnitList).ok());
}

// The deployment is read where the service is wired; its deadline, not the
// one in force in this process, bounds the calls of options made from it.
TEST_F(ClientTest, TheSettingsOptionsKeepTheLimitsOfTheDeploymentHandedIn) {
  // The deployment sets a 1 s deadline and a 4096-byte cap, and Limits::Of carries both into the
  // options.
  config::Deployment deployment;
  deployment.remote_call_timeout = std::chrono::seconds(1);
  deployment.max_remote_answer_bytes = 4096;
  Options options = Options::FromSettings(Limits::Of(deployment));
  options.credentials = Trusting().credentials;
  options.ca_file = sandbox().ca_file();
  EXPECT_EQ(options.limits.max_answer_bytes, 4096u);
  // The trickle never pauses long enough to stall, so only the deadline can end the call.
  sandbox().Inject(Injection::Trickle(20).Times(1));  // a byte every 20 ms: never a stall
  const Result<Answer> a = Client(options).Post(Url(kDictionary), kUnitList);
  ASSERT_FALSE(a.ok());
  EXPECT_NE(a.error().Text().find("the call took longer than its deadline of 1 s (VESK_REMOTE_CALL_TIMEOUT)"),
            std::string::npos)
      << a.error().Text();
}

TEST_F(ClientTest, APeerThatStopsSendingIsAbortedAtTheStallLimit) {
  // Two silent answers are injected, one for each call form, and the stall limit is cut to 1.5 s.
  sandbox().Inject(Injection::Stall(0).Times(2));
  Options short_stall = Trusting();
  short_stall.limits.stall = std::chrono::milliseconds(1500);
  Result<Answer> reference = Client(short_stall).Post(Url(kDictionary), kUnitList);
  Result<Answer> application = PostApplication(Url(kApplications), "<x/>", short_stall);
  for (const Result<Answer>* a : {&reference, &application}) {
    ASSERT_FALSE(a->ok());
    EXPECT_NE(a->error().Text().find("no data received within the stall limit"), std::string::npos)
        << a->error().Text();
  }
}

// The cap is 1 << 20 = 1048576 bytes, and the error names that number and its variable. The third
// case sends a body of exactly 1048576 bytes, and it fails too.
TEST_F(ClientTest, AnAnswerPastTheCapFailsTheCallNamingTheLimit) {
  Options capped = Trusting();
  capped.limits.max_answer_bytes = 1 << 20;
  const struct {
    const char* what;
    Injection injection;
  } cases[] = {
      {"announced as 1 TB", Injection::Endless(1'000'000'000'000)},
      {"endless and chunked", Injection::Endless()},
      {"announced, a little too long", Injection::Status(200, std::string(capped.limits.max_answer_bytes, 'x'))},
  };
  for (const auto& c : cases) {
    for (bool application : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (application ? ", application call" : ", reference call"));
      // The cases are const, so each injection is copied before Times is applied.
      sandbox().Inject(Injection(c.injection).Times(1));
      const Result<Answer> a = Call(application, capped);
      ASSERT_FALSE(a.ok());
      EXPECT_NE(a.error().Text().find("the answer is larger than 1048576 bytes (VESK_MAX_REMOTE_ANSWER_BYTES)"),
                std::string::npos)
          << a.error().Text();
    }
  }
  // After the oversized cases, an ordinary unit list fits under the cap.
  Result<Answer> within = Client(capped).Post(Url(kDictionary), kUnitList);
  ASSERT_TRUE(within.ok()) << within.error().Text();
  EXPECT_EQ(within->status, 200);
}

TEST_F(ClientTest, ATricklingPeerIsCutAtTheDeadlineThoughBytesKeepComing) {
  Options short_deadline = Trusting();
  short_deadline.limits.deadline = std::chrono::seconds(1);
  for (bool application : {false, true}) {
    SCOPED_TRACE(application ? "application call" : "reference call");
    sandbox().Inject(Injection::Trickle(20).Times(1));  // a byte every 20 ms: never a stall
    const Result<Answer> a = Call(application, short_deadline);
    ASSERT_FALSE(a.ok());
    EXPECT_NE(a.error().Text().find("the call took longer than its deadline of 1 s (VESK_REMOTE_CALL_TIMEOUT)"),
              std::string::npos)
        << a.error().Text();
  }
  // A quick answer finishes well within the 1 s deadline.
  Result<Answer> quick = Client(short_deadline).Post(Url(kDictionary), kUnitList);
  ASSERT_TRUE(quick.ok()) << quick.error().Text();
}

TEST_F(ClientTest, AnAnswerCutAfterItsStatusLineIsNoAnswer) {
  for (bool application : {false, true}) {
    SCOPED_TRACE(application ? "application call" : "reference call");
    sandbox().Inject(Injection::Cut().Times(1));
    const Result<Answer> a = Call(application, Trusting());
    ASSERT_FALSE(a.ok());
    // rfind at position 0 checks that the error starts with "Post \"<url>\": ".
    EXPECT_EQ(a.error().Text().rfind("Post \"" + Url(application ? kApplications : kDictionary) + "\": ", 0), 0u)
        << a.error().Text();
  }
}

// A listener that completes TCP connections and then says nothing.
class SilentPeer {
 public:
  // The socket binds loopback port 0, so the system picks a free port, which getsockname reads
  // back. The socket listens but never accepts or writes.
  SilentPeer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  // Closing the socket frees its port, so a later connect there is refused.
  ~SilentPeer() { close(fd_); }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

TEST_F(ClientTest, NoAnswerIsAnErrorNamingTheCall) {
  SilentPeer silent;
  Options short_handshake = Trusting();
  // The TLS handshake limit is 1 s; the peer connects but never answers the handshake.
  short_handshake.limits.handshake = std::chrono::milliseconds(1000);
  Result<Answer> handshake = Client(short_handshake).Post(silent.Url(), "<x/>");
  ASSERT_FALSE(handshake.ok());
  EXPECT_EQ(handshake.error().Text(), "Post \"" + silent.Url() + "\": TLS handshake timeout");

  std::string nobody;
  {
    // The listener closes at the end of this scope, so the URL it leaves has no one listening.
    SilentPeer closed;
    nobody = closed.Url();
  }
  Result<Answer> refused = Client(Trusting()).Post(nobody, "<x/>");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().Text().rfind("Post \"" + nobody + "\": ", 0), 0u) << refused.error().Text();
}

}  // namespace
}  // namespace vesk::remote
