// vesk-sandbox as the gateway meets it: over HTTPS verified against its CA,
// with basic credentials, steered through the control interface by the
// test fixture.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "sandbox/envelopes.h"
#include "sandbox/generate.h"
#include "sandbox/https.h"
#include "support/sandbox.h"
#include "xml/decode.h"

namespace vesk::sandbox::testing {
namespace {

using vesk::testing::Injection;
using vesk::testing::Sandbox;
using vesk::testing::SandboxConfig;

const std::string kUnitList = ListRequest("getUnitListRequest", 10, 0);

class Service : public ::testing::Test {
 protected:
  // The program's sandbox, as every test before left it: reset first.
  Service() : sandbox_(vesk::testing::SharedSandbox()), client_(sandbox_.ca_file()) { sandbox_.Reset(); }

  Exchange Post(std::string_view path, const std::string& body) {
    return client_.Post(sandbox_.Url(path), body, &credentials_);
  }

  template <class A>
  A Decode(const Exchange& x) {
    EXPECT_EQ(x.code, CURLE_OK) << curl_easy_strerror(x.code);
    A answer;
    const Error err = xml::DecodeEnvelope(x.body, answer);
    EXPECT_TRUE(err.ok()) << err.Text() << "\n" << x.body.substr(0, 500);
    return answer;
  }

  template <class T>
  T ByGuid(std::string_view guid) {
    return Decode<GuidAnswer<T>>(Post(Paths<T>::kService, GuidRequest(Paths<T>::kGuid, guid))).Record;
  }

  Sandbox& sandbox_;
  HttpsClient client_;
  Credentials credentials_{sandbox_.login(), sandbox_.password()};
};

TEST_F(Service, BasicCredentialsAreRequired) {
  struct Case {
    const char* what;
    const Credentials* credentials;
    long status;
  };
  const Credentials wrong_password{sandbox_.login(), "nope"}, wrong_login{"other", sandbox_.password()};
  for (const Case& c : {Case{"none", nullptr, 401}, Case{"wrong password", &wrong_password, 401},
                        Case{"wrong login", &wrong_login, 401}, Case{"right", &credentials_, 200}}) {
    const Exchange x = client_.Post(sandbox_.Url(kDictionaryService), kUnitList, c.credentials);
    EXPECT_EQ(x.code, CURLE_OK) << c.what;
    EXPECT_EQ(x.status, c.status) << c.what;
    EXPECT_EQ(x.HasHeader("WWW-Authenticate: Basic"), c.status == 401) << c.what << "\n" << x.headers;
  }
}

TEST_F(Service, TheServerIsTrustedThroughTheSandboxCaOnly) {
  HttpsClient system_trust("");
  EXPECT_EQ(system_trust.Post(sandbox_.Url(kDictionaryService), kUnitList, &credentials_).code,
            CURLE_PEER_FAILED_VERIFICATION);
  const std::string by_name = "https://localhost:" + std::to_string(sandbox_.port()) + std::string(kDictionaryService);
  const Exchange x = client_.Post(by_name, kUnitList, &credentials_);
  EXPECT_EQ(x.code, CURLE_OK) << curl_easy_strerror(x.code);
  EXPECT_EQ(x.status, 200);
}

TEST_F(Service, WhatNoOperationAnswersGetsAFault) {
  struct Case {
    std::string_view path;
    std::string body;
  };
  for (const Case& c : {Case{"/platform/services/2.1/NoSuchService", kUnitList},
                        Case{kEnterpriseService, kUnitList},  // an operation of another service
                        Case{kDictionaryService, "<html>no soap</html>"}, Case{kDictionaryService, "{not xml"}}) {
    const Exchange x = Post(c.path, c.body);
    EXPECT_EQ(x.status, 500) << c.path << " " << c.body;
    EXPECT_TRUE(x.HasHeader("Content-Type: text/xml")) << x.headers;
    const FaultAnswer f = Decode<FaultAnswer>(x);
    EXPECT_EQ(f.Code, "soap:Client");
    EXPECT_FALSE(f.Text.empty());
  }
}

TEST_F(Service, InjectedMisbehaviourIsSeenOnceThenAnswersAreNormal) {
  struct Case {
    const char* what;
    Injection injection;
    std::function<void(const Exchange&)> check;
  };
  const Case cases[] = {
      {"fault", Injection::Fault("Сервис недоступен"),
       [this](const Exchange& x) {
         EXPECT_EQ(x.status, 500);
         const FaultAnswer f = Decode<FaultAnswer>(x);
         EXPECT_EQ(f.Code, "soap:Server");
         EXPECT_EQ(f.Text, "Сервис недоступен");
         EXPECT_EQ(Decode<ListAnswer<models::Unit>>(x).List.Total, 0) << "a fault decodes as an empty page";
       }},
      {"status", Injection::Status(503, "busy"),
       [](const Exchange& x) {
         EXPECT_EQ(x.status, 503);
         EXPECT_EQ(x.body, "busy");
       }},
      {"html", Injection::Html(502),
       [](const Exchange& x) {
         EXPECT_EQ(x.status, 502);
         EXPECT_TRUE(x.HasHeader("Content-Type: text/html")) << x.headers;
         ListAnswer<models::Unit> page;
         EXPECT_FALSE(xml::DecodeEnvelope(x.body, page).ok()) << "an HTML page is no envelope";
       }},
      {"stall", Injection::Stall(1), [](const Exchange& x) { EXPECT_EQ(x.code, CURLE_GOT_NOTHING); }},
      {"fault with 200", Injection::Fault("Нет данных").HttpStatus(200),
       [this](const Exchange& x) {
         EXPECT_EQ(x.status, 200);
         EXPECT_EQ(Decode<FaultAnswer>(x).Text, "Нет данных");
       }},
      {"quote", Injection::Quote(502),
       [this](const Exchange& x) {
         EXPECT_EQ(x.status, 502);
         const FaultAnswer f = Decode<FaultAnswer>(x);
         EXPECT_EQ(f.Code, "soap:Client");
         EXPECT_EQ(f.Text, kUnitList) << "the whole request, its markup escaped";
       }},
      {"cut", Injection::Cut(),
       [](const Exchange& x) {
         EXPECT_EQ(x.headers, "HTTP/1.1 200 OK\r\n") << "no header ends it";
         EXPECT_TRUE(x.body.empty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sandbox_.Inject(Injection(c.injection).On(std::string(kDictionaryService), "getUnitListRequest").Times(1));
    // On a fresh connection: libcurl sends a request again, once, when a
    // reused connection closes before any answer.
    HttpsClient fresh(sandbox_.ca_file());
    c.check(fresh.Post(sandbox_.Url(kDictionaryService), kUnitList, &credentials_));
    const Exchange next = Post(kDictionaryService, kUnitList);
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(Decode<ListAnswer<models::Unit>>(next).List.Count, 10);
  }
}

TEST_F(Service, ADelayedAnswerIsTheNormalOneAfterThePause) {
  sandbox_.Inject(Injection::Delay(300).Times(1));
  const auto start = std::chrono::steady_clock::now();
  const Exchange x = Post(kDictionaryService, kUnitList);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ(x.status, 200);
  EXPECT_EQ(Decode<ListAnswer<models::Unit>>(x).List.Count, 10);
}

TEST_F(Service, AnEndlessAnswerRunsUntilTheClientGivesUp) {
  struct Case {
    const char* what;
    int64_t announced;
    const char* header;
  };
  constexpr std::size_t kEnough = 4 << 20;
  for (const Case& c : {Case{"chunked", 0, "Transfer-Encoding: chunked"},
                        Case{"announced", 1'000'000'000'000, "Content-Length: 1000000000000"}}) {
    SCOPED_TRACE(c.what);
    sandbox_.Inject(Injection::Endless(c.announced).Times(1));
    HttpsClient reader(sandbox_.ca_file());
    reader.LimitBody(kEnough);
    const Exchange x = reader.Post(sandbox_.Url(kDictionaryService), kUnitList, &credentials_);
    EXPECT_EQ(x.code, CURLE_WRITE_ERROR) << "still coming when the reader gave up";
    EXPECT_EQ(x.status, 200);
    EXPECT_TRUE(x.HasHeader(c.header)) << x.headers;
    EXPECT_GE(x.body.size(), kEnough);
    EXPECT_EQ(Post(kDictionaryService, kUnitList).status, 200);
  }
}

TEST_F(Service, ATrickledAnswerIsTheNormalOneSentByteByByte) {
  const std::string one = ListRequest("getUnitListRequest", 1, 0);
  const Exchange straight = Post(kDictionaryService, one);
  sandbox_.Inject(Injection::Trickle(1).Times(1));
  const auto start = std::chrono::steady_clock::now();
  const Exchange x = Post(kDictionaryService, one);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(x.code, CURLE_OK) << curl_easy_strerror(x.code);
  EXPECT_EQ(x.status, 200);
  EXPECT_EQ(x.body, straight.body);
  EXPECT_GE(took, std::chrono::milliseconds(x.body.size())) << "a millisecond between two bytes";
}

TEST_F(Service, SkippedRequestsAreAnsweredAsIfTheRuleWereNotThere) {
  // The first two unit lists pass the first rule (the second rule takes the
  // first of them); its two applications come after them.
  sandbox_.Inject(Injection::Status(503).On("", "getUnitListRequest").Skip(2).Times(2));
  sandbox_.Inject(Injection::Status(502).On("", "getUnitListRequest").Times(1));
  std::vector<long> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(Post(kDictionaryService, kUnitList).status);
  EXPECT_EQ(statuses, (std::vector<long>{502, 200, 503, 503, 200}));
}

TEST_F(Service, AChangeRuleChangesTheRecordBeforeTheRequestIsAnswered) {
  const std::string guid = sandbox_.Guid("units", 5);
  sandbox_.Inject(Injection::Change("units", guid, R"({"Name":"ц"})").On("", "getUnitListRequest").Times(1));
  EXPECT_EQ(Decode<ListAnswer<models::Unit>>(Post(kDictionaryService, kUnitList)).List.Items->at(5).Name, "ц")
      << "the page answered already holds the change";
  const std::string changed = ByGuid<models::Unit>(guid).UUID;
  Post(kDictionaryService, kUnitList);
  EXPECT_EQ(ByGuid<models::Unit>(guid).UUID, changed) << "used up";

  // Beside a transport rule, which answers instead of the operation.
  sandbox_.Inject(Injection::Change("units", guid, R"({"Name":"кг"})").On("", "getUnitListRequest").Times(1));
  sandbox_.Inject(Injection::Status(503).On("", "getUnitListRequest").Times(1));
  EXPECT_EQ(Post(kDictionaryService, kUnitList).status, 503);
  const models::Unit after = ByGuid<models::Unit>(guid);
  EXPECT_EQ(after.Name, "кг");
  EXPECT_EQ(after.Previous, changed);
}

TEST_F(Service, RefusedRulesAreNotKept) {
  const std::string guid = sandbox_.Guid("units", 5);
  for (const Injection& refused :
       {Injection::Fault().HttpStatus(42), Injection::Cap(-1), Injection::TimeForm("local"), Injection::Endless(-5),
        Injection::Trickle(-1), Injection::Quote(700), Injection::Lie().Records(-1), Injection::Status(503).Skip(-1),
        Injection::Change("units", sandbox_.Guid("units", 500), R"({"Name":"x"})"),
        Injection::Change("units", guid, R"({"Name":5})"), Injection::Change("cats", guid, R"({"Name":"x"})")}) {
    EXPECT_THROW(sandbox_.Inject(refused), std::runtime_error) << refused.Json();
  }
  EXPECT_EQ(Decode<ListAnswer<models::Unit>>(Post(kDictionaryService, kUnitList)).List.Count, 10);
  EXPECT_EQ(ByGuid<models::Unit>(guid).UUID, CurrentRecord<models::Unit>(sandbox_.dataset(), 5).UUID);
}

TEST_F(Service, RulesMatchByPathAndOperation) {
  sandbox_.Inject(Injection::Status(503).On("", "getPurposeListRequest"));
  sandbox_.Inject(Injection::Status(502).On(std::string(kIkarService)));
  EXPECT_EQ(Post(kDictionaryService, ListRequest("getPurposeListRequest", 5, 0)).status, 503);
  EXPECT_EQ(Post(kDictionaryService, ListRequest("getPurposeListRequest", 5, 0)).status, 503) << "every time";
  EXPECT_EQ(Post(kDictionaryService, kUnitList).status, 200);
  EXPECT_EQ(Post(kIkarService, ListRequest("getRegionListRequest", 5, 0)).status, 502);
  sandbox_.ClearInjections();
  EXPECT_EQ(Post(kDictionaryService, ListRequest("getPurposeListRequest", 5, 0)).status, 200);
}

TEST_F(Service, AStalledExchangeHoldsUpNoOther) {
  sandbox_.Inject(Injection::Stall().On("", "getUnitListRequest").Times(1));  // until the client gives up
  std::atomic<bool> give_up{false};
  std::future<Exchange> stalled = std::async(std::launch::async, [&] {
    HttpsClient own(sandbox_.ca_file());
    return own.Post(sandbox_.Url(kDictionaryService), kUnitList, &credentials_, &give_up);
  });
  while (sandbox_.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Post(kDictionaryService, ListRequest("getPurposeListRequest", 5, 0)).status, 200);
  EXPECT_EQ(Post(kDictionaryService, kUnitList).status, 200);
  EXPECT_EQ(stalled.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "still waiting for an answer";
  give_up = true;
  EXPECT_EQ(stalled.get().code, CURLE_ABORTED_BY_CALLBACK);
}

TEST_F(Service, ReceivedRequestsAreReadBackNewestLast) {
  const std::string second = ListRequest("getPurposeListRequest", 5, 0);
  Post(kDictionaryService, kUnitList);
  Post(kDictionaryService, second);
  const std::vector<vesk::testing::ReceivedRequest> seen = sandbox_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, kUnitList);
  EXPECT_EQ(seen[1].body, second);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, kDictionaryService);
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.Header("Authorization"), "Basic c2FuZGJveDpzYW5kYm94");  // sandbox:sandbox
  }
  sandbox_.ClearRequests();
  EXPECT_TRUE(sandbox_.Requests().empty());
}

TEST_F(Service, ConnectionsAreKeptAlive) {
  EXPECT_EQ(Post(kDictionaryService, kUnitList).new_connections, 1);
  EXPECT_EQ(Post(kDictionaryService, kUnitList).new_connections, 0);
}

TEST_F(Service, EditsShowInEveryAnswerUntilReset) {
  const std::string guid = sandbox_.Guid("units", 5);
  const models::Unit before = ByGuid<models::Unit>(guid);
  ASSERT_EQ(before.GUID, guid);
  const vesk::testing::NewVersion changed = sandbox_.Change("units", guid, R"({"Name":"ц","FullName":"Центнер"})");
  const models::Unit after = ByGuid<models::Unit>(guid);
  EXPECT_EQ(after.UUID, changed.uuid);
  EXPECT_EQ(after.Previous, before.UUID);
  EXPECT_EQ(after.Name, "ц");
  EXPECT_EQ(after.FullName, "Центнер");
  EXPECT_EQ(after.UpdateDate.String(), changed.update_date);
  EXPECT_TRUE(after.Active && after.Last);
  EXPECT_EQ(Decode<ListAnswer<models::Unit>>(Post(kDictionaryService, kUnitList)).List.Items->at(5).Name, "ц");

  const std::string deleted_guid = sandbox_.Guid("units", 6);
  sandbox_.Delete("units", deleted_guid);
  const models::Unit deleted = ByGuid<models::Unit>(deleted_guid);
  EXPECT_FALSE(deleted.Active);
  EXPECT_TRUE(deleted.Last);

  // Since the change: the replaced and the new version of each edit, in order.
  const catalog::UnitsList changes =
      Decode<ListAnswer<models::Unit>>(
          Post(kDictionaryService, ChangesRequest("getUnitChangesListRequest", 100, 0, changed.update_date)))
          .Changes;
  ASSERT_EQ(changes.Total, 4);
  const std::vector<models::Unit>& c = *changes.Items;
  EXPECT_EQ(c[0].UUID, before.UUID);
  EXPECT_FALSE(c[0].Last);
  EXPECT_EQ(c[0].Next, changed.uuid);
  EXPECT_EQ(c[0].Name, before.Name);
  EXPECT_EQ(c[1].Name, "ц");
  EXPECT_TRUE(c[1].Last);
  EXPECT_EQ(c[2].GUID, deleted_guid);
  EXPECT_TRUE(c[2].Active && !c[2].Last);
  EXPECT_TRUE(!c[3].Active && c[3].Last);

  sandbox_.Reset();
  EXPECT_EQ(ByGuid<models::Unit>(guid).UUID, before.UUID);
  EXPECT_TRUE(ByGuid<models::Unit>(deleted_guid).Active);
}

TEST_F(Service, RefusedEditsChangeNothing) {
  const std::string guid = sandbox_.Guid("units", 5);
  EXPECT_THROW(sandbox_.Change("units", sandbox_.Guid("units", 500), R"({"Name":"x"})"), std::runtime_error);
  EXPECT_THROW(sandbox_.Change("units", guid, R"({"Name":5})"), std::runtime_error);
  EXPECT_THROW(sandbox_.Change("countries", guid, R"({"Name":"x"})"), std::runtime_error);
  EXPECT_THROW(sandbox_.Inject(Injection::Status(42)), std::runtime_error);
  EXPECT_EQ(ByGuid<models::Unit>(guid).UUID, CurrentRecord<models::Unit>(sandbox_.dataset(), 5).UUID);
}

TEST_F(Service, CatalogSizesChangeThroughTheControlInterface) {
  sandbox_.SetSize("units", 3);
  const catalog::UnitsList page = Decode<ListAnswer<models::Unit>>(Post(kDictionaryService, kUnitList)).List;
  EXPECT_EQ(page.Total, 3);
  EXPECT_EQ(page.Count, 3);
  EXPECT_THROW(sandbox_.SetSize("units", kMaxCatalogSize + 1), std::runtime_error);
  EXPECT_THROW(sandbox_.SetSize("cats", 1), std::runtime_error);
}

TEST(SharedSandbox, OneProcessPerConfigurationForTheWholeProgram) {
  SandboxConfig other;
  other.login = "other-login";
  Sandbox& first = vesk::testing::SharedSandbox();
  Sandbox& again = vesk::testing::SharedSandbox();
  Sandbox& distinct = vesk::testing::SharedSandbox(other);
  EXPECT_EQ(&first, &again);
  EXPECT_NE(first.pid(), distinct.pid());
  EXPECT_EQ(distinct.login(), "other-login");
}

TEST(ServiceRestarts, SameSeedSameDataAcrossRestarts) {
  auto page = [](uint64_t seed) {
    SandboxConfig config;
    config.seed = seed;
    Sandbox s(config);
    HttpsClient client(s.ca_file());
    const Credentials c{s.login(), s.password()};
    return client.Post(s.Url(kEnterpriseService), ListRequest("getBusinessEntityListRequest", 20, 30), &c).body;
  };
  const std::string first = page(5);
  ASSERT_NE(first.find("businessEntity"), std::string::npos);
  EXPECT_EQ(page(5), first);
  EXPECT_NE(page(6), first);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServiceRestarts, CertificatesAreMadeOnceThenReused) {
  vesk::testing::TempDir dir;
  const std::vector<std::string> args = {"--dir", dir.File("state"), "--port", "0", "--control-port", "0"};
  std::string ca;
  for (int run = 0; run < 2; ++run) {
    vesk::testing::Process p(VESK_SANDBOX, args, dir.path());
    ASSERT_TRUE(p.WaitForStdout("issuer=")) << p.Stderr();
    const std::string line = p.Stdout();
    const std::string port = line.substr(line.find("https=") + 6, line.find(' ', line.find("https=")) - line.find("https=") - 6);
    if (run == 0) ca = ReadFile(dir.File("state/ca.pem"));
    EXPECT_EQ(ReadFile(dir.File("state/ca.pem")), ca);
    HttpsClient client(dir.File("state/ca.pem"));
    const Credentials c{"sandbox", "sandbox"};
    EXPECT_EQ(client.Post("https://127.0.0.1:" + port + std::string(kDictionaryService), kUnitList, &c).status, 200);
    p.Signal(SIGTERM);
    EXPECT_EQ(p.Wait(), 0);
  }
  EXPECT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);
}

TEST(ServiceStops, CleanlyOnSignalsWithConnectionsOpen) {
  for (int signal : {SIGINT, SIGTERM}) {
    Sandbox sandbox;
    HttpsClient idle(sandbox.ca_file());  // keeps its connection open after this exchange
    const Credentials c{sandbox.login(), sandbox.password()};
    ASSERT_EQ(idle.Post(sandbox.Url(kDictionaryService), kUnitList, &c).status, 200);
    sandbox.Inject(Injection::Stall());
    std::future<Exchange> stalled = std::async(std::launch::async, [&] {
      HttpsClient own(sandbox.ca_file());
      return own.Post(sandbox.Url(kDictionaryService), kUnitList, &c);
    });
    while (sandbox.Requests().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sandbox.Stop(signal), 0) << "signal " << signal;
    EXPECT_EQ(stalled.get().code, CURLE_GOT_NOTHING);
  }
}

// Peak resident memory of a process, in KiB.
long PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(ServiceScale, AMillionRecordCatalogIsServedWithoutBeingHeld) {
  SandboxConfig config;
  config.sizes = {{"businessEntities", kMaxCatalogSize}};
  Sandbox sandbox(config);
  HttpsClient client(sandbox.ca_file());
  const Credentials c{sandbox.login(), sandbox.password()};
  for (int offset : {999'000, 0, 500'000}) {
    const Exchange x =
        client.Post(sandbox.Url(kEnterpriseService), ListRequest("getBusinessEntityListRequest", 1000, offset), &c);
    ListAnswer<models::BusinessEntity> a;
    ASSERT_TRUE(xml::DecodeEnvelope(x.body, a).ok());
    EXPECT_EQ(a.List.Total, 1'000'000);
    EXPECT_EQ(a.List.Count, 1000);
    EXPECT_EQ(a.List.Items->front().GUID, sandbox.Guid("businessEntities", offset));
  }
  // A million generated business entities take well over a gigabyte; the
  // sandbox never holds more than a page of them.
  const long peak = PeakKib(sandbox.pid());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 512 * 1024) << "KiB";
}

}  // namespace
}  // namespace vesk::sandbox::testing
