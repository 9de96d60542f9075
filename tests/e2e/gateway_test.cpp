// The service binary as a user runs it: command line, start-up in an empty
// directory, the REST interface, stop on an interrupt, restart.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "application/usecase/envelopes.h"
#include "base/uuid.h"
#include "json/json.h"
#include "models/application.h"
#include "support/http_harness.h"
#include "support/process.h"
#include "support/sandbox.h"
#include "support/short_pause.h"
#include "support/ws_client.h"
#include "support/wait.h"

namespace vesk::e2e {
namespace {

using testing::Outcome;
using testing::Process;
using testing::Injection;
using testing::RunToEnd;
using testing::Sandbox;
using testing::TempDir;

// The required flags with no -endpoint or -port; it is used only where the run must end while
// opening the store, before any remote call.
const std::vector<std::string> kCredentials = {"-admin", "key1", "-apikey", "api-secret", "-authlogin", "l",
                                               "-password", "p", "-login", "u"};

// Binding to loopback with port 0 makes the kernel choose an unused port, and getsockname reads it
// back. The socket is then closed so that the service can bind that number itself.
uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The program's sandbox of this configuration, for the tests that need not
// stop a sandbox of their own; reset from what the tests before left.
Sandbox& CleanSandbox(const testing::SandboxConfig& config = {}) {
  // Each configuration maps to a single sandbox kept for the whole program; Reset drops requests,
  // injections and totals set by earlier tests.
  Sandbox& sandbox = testing::SharedSandbox(config);
  sandbox.Reset();
  return sandbox;
}

// The service's command line against a sandbox: the test endpoint with the
// sandbox's credentials.
std::vector<std::string> ArgsFor(const Sandbox& sandbox, uint16_t port, const std::vector<std::string>& extra) {
  // "key1" is the admin key that WithKey and the live-log readers present, and "api-secret" is the
  // kKey that the pipeline sandbox accepts. "-endpoint test" points the service at the URL given
  // in VESK_TEST_URL by EnvFor.
  std::vector<std::string> a = {"-admin",    "key1",           "-apikey", "api-secret", "-authlogin", sandbox.login(),
                                "-password", sandbox.password(), "-login", "u",          "-endpoint",  "test",
                                "-port",     std::to_string(port)};
  // Extra flags such as -issuerid or -loglevel go after the fixed ones.
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

// Where the test endpoint is and which CA vouches for it.
std::vector<std::string> EnvFor(const Sandbox& sandbox) {
  // SSL_CERT_FILE names the CA bundle used to verify the sandbox's TLS certificate.
  return {"VESK_TEST_URL=" + sandbox.base_url(), "SSL_CERT_FILE=" + sandbox.ca_file()};
}

// The service started in `dir` against a sandbox, on a free port.
class Gateway {
 public:
  // port_ is declared before process_, so member initialisation runs FreePort before ArgsFor reads
  // port_; reordering the fields would pass an unset port. The default argument is evaluated at
  // each construction, so every Gateway built without a sandbox resets the shared one.
  explicit Gateway(const TempDir& dir, std::vector<std::string> extra = {}, Sandbox& sandbox = CleanSandbox())
      : port_(FreePort()), process_(VESK_GATEWAY, ArgsFor(sandbox, port_, extra), dir.path(), EnvFor(sandbox)) {
    // A start that fails does not throw: ready_ stays false when the listening line does not reach
    // stderr within 60 seconds, and each test asserts ready() and prints stderr.
    ready_ = process_.WaitForStderr("http server started on", std::chrono::seconds(60));
  }
  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }
  Process& process() { return process_; }

  // `headers` is raw header text in which each header ends with CRLF; every call is one exchange
  // on the loopback port.
  http::testing::Reply Call(const std::string& method, const std::string& target, const std::string& headers = "",
                            const std::string& body = "") {
    return http::testing::Exchange(port_, method, target, body, headers);
  }
  http::testing::Reply WithKey(const std::string& method, const std::string& target, const std::string& body = "") {
    // The admin key goes bare in Authorization, with no scheme, exactly as ArgsFor passed it with
    // -admin.
    return Call(method, target, "Authorization: key1\r\n", body);
  }
  // Interrupts the service and returns its exit status.
  std::optional<int> Interrupt() {
    // After SIGINT the tests expect exit status 1 from Wait.
    process_.Signal(SIGINT);
    return process_.Wait();
  }

 private:
  uint16_t port_;
  Process process_;
  bool ready_ = false;
};

// Every record of a sandbox catalog is in the listed array.
bool ListsAll(const std::string& body, const Sandbox& sandbox, std::string_view catalog) {
  // The catalog key must name a dataset catalog, because the lookup result is dereferenced
  // unchecked. Each record's GUID must appear as a "GUID":"…" pair; with 3 records, all three
  // pairs must be found.
  const uint64_t size = sandbox.dataset().size(*sandbox::CatalogByKey(catalog));
  for (uint64_t i = 0; i < size; ++i) {
    if (body.find("\"GUID\":\"" + sandbox.Guid(catalog, i) + "\"") == std::string::npos) return false;
  }
  // An empty catalog gives false, so an empty answer cannot pass for a full one.
  return size > 0;
}

TEST(CommandLine, ExitStatusesAndMessages) {
  // status is the expected exit code and err a substring that must appear in stderr. An unknown
  // flag gives 2; missing parameters, the endpoint name "Test" with every credential set, and each
  // malformed environment limit give 1 and name the rejected variable.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string err;
  } cases[] = {
      {{}, {}, 1, "Server port:    8888\nAPI endpoint:   production\nLoglevel:       info\nУказаны не все необходимые параметры!\nUsage of vesk-gateway:"},
      {{"-unknown"}, {}, 2, "flag provided but not defined: -unknown"},
      {{"-admin", "a", "-apikey", "k", "-authlogin", "l", "-password", "p", "-login", "u", "-endpoint", "Test"},
       {},
       1,
       "Usage of vesk-gateway:"},
      {{}, {"VESK_PRODUCTION_URL=http://plain.example"}, 1, "VESK_PRODUCTION_URL"},
      {{}, {"VESK_MAX_BODY_BYTES_IN_FLIGHT=256MiB"}, 1, "VESK_MAX_BODY_BYTES_IN_FLIGHT"},
      {{}, {"VESK_MAX_CONNECTIONS=0"}, 1, "VESK_MAX_CONNECTIONS"},
      {{}, {"VESK_MAX_REMOTE_ANSWER_BYTES=64M"}, 1, "VESK_MAX_REMOTE_ANSWER_BYTES"},
      {{}, {"VESK_REMOTE_CALL_TIMEOUT=0"}, 1, "VESK_REMOTE_CALL_TIMEOUT"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh empty directory, so no store file from an earlier case is seen.
    TempDir dir;
    Outcome o = RunToEnd(VESK_GATEWAY, c.args, dir.path(), c.env);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
}

TEST(Gateway, FreshStartServesTheInterfaceAndStopsOnInterrupt) {
  TempDir dir;
  Gateway gw(dir);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();

  // The CORS preflight is answered with 204 and the allowed methods, without the admin key.
  auto preflight = gw.Call("OPTIONS", "/enums");
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Methods"), "GET,PUT,POST,DELETE,OPTIONS,PATCH");

  // The key is missing, so the request is refused with 403, and the CORS origin header is still
  // set on the refusal.
  auto refused = gw.Call("GET", "/enums");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body, "unauthorized: wrong admin key");
  EXPECT_EQ(refused.Header("Access-Control-Allow-Origin"), "*");

  // A plain GET with no WebSocket upgrade on the live-log path is answered as an unknown route.
  auto ws = gw.Call("GET", "/ws");
  EXPECT_EQ(ws.status, 404);
  EXPECT_EQ(ws.body, "{\"message\":\"Not Found\"}\n");

  // The console and its description are served without the key, and only they.
  auto page = gw.Call("GET", "/console/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=UTF-8");
  EXPECT_NE(page.body.find("<script src=\"console.js\" defer></script>"), std::string::npos);
  auto description = gw.Call("GET", "/console/openapi.json");
  EXPECT_EQ(description.status, 200);
  EXPECT_NE(description.body.find("\"openapi\": \"3.1.0\""), std::string::npos);
  // A file that does not exist under /console/, and any method other than GET there, fall under
  // the key check, so they get 403 and not 404.
  EXPECT_EQ(gw.Call("GET", "/console/no-such-file").status, 403);
  EXPECT_EQ(gw.Call("DELETE", "/console/").status, 403);

  auto enums = gw.WithKey("GET", "/enums");
  EXPECT_EQ(enums.status, 200);
  EXPECT_EQ(enums.Header("Content-Type"), "application/json; charset=UTF-8");
  // rfind with position 0 is a starts-with test: the enum document must open with the transport
  // types.
  EXPECT_EQ(enums.body.rfind("{\"TransportTypes\":{\"1\":\"Автомобильный\",\"2\":", 0), 0u) << enums.body;
  EXPECT_NE(enums.body.find("\"DocumentTypes\":{\"1\":\"Товарно-транспортная накладная\",\"10\":\"ТОРГ-13\",\"11\":"),
            std::string::npos);
  const std::string tail = "},\"VetInspectionResults\":[\"UNSUPERVISED\",\"CORRESPONDS\",\"MISMATCH\"]}";
  // The size check keeps substr from being called with a position beyond the body, which would
  // throw.
  ASSERT_GT(enums.body.size(), tail.size());
  EXPECT_EQ(enums.body.substr(enums.body.size() - tail.size()), tail);
  // A second call returns the same bytes, so the enum key order is stable between calls.
  EXPECT_EQ(gw.WithKey("GET", "/enums").body, enums.body);

  // An unknown path gives 404, while a known path with the wrong method gives 405.
  EXPECT_EQ(gw.WithKey("GET", "/no/such").status, 404);
  EXPECT_EQ(gw.WithKey("POST", "/enums").status, 405);

  EXPECT_EQ(gw.Interrupt(), 1);
  // For each store file the test checks: no lock file left behind, mode exactly owner read and
  // write, and a clean check by the store tool.
  for (const char* f : {"catalog.db", "vesk.db", "settings.db"}) {
    // The catalog store holds the units and purposes synchronised at start.
    if (std::string(f) != "catalog.db") {
      // vesk.db and settings.db must each be 32768 bytes after a fresh start; catalog.db is
      // skipped because its size depends on the synchronised units and purposes.
      EXPECT_EQ(std::filesystem::file_size(dir.File(f)), 32768u) << f;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(f) + ".lock"))) << f;
    auto perms = std::filesystem::status(dir.File(f)).permissions();
    // Masking with perms::all drops the set-id and sticky bits, so the comparison sees only the
    // nine permission bits, which must equal 0600.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Outcome check = RunToEnd(VESK_STORE_TOOL, {"check", dir.File(f)}, dir.path());
    EXPECT_EQ(check.status, 0) << f << ": " << check.err;
  }
}

// The datagrams a service sends to systemd's notification socket, received
// on a socket of the test's own.
class NotifySocket {
 public:
  // a{} zeroes the address, and the copy stops one byte short of sun_path, so the path stays
  // NUL-terminated even when it is too long. bound_ is false if the socket or the bind failed.
  explicit NotifySocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_DGRAM, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~NotifySocket() {
    // The descriptor is closed only when socket() succeeded.
    if (fd_ >= 0) close(fd_);
  }
  bool bound() const { return bound_; }
  // The next datagram; "" when none came in time.
  std::string Next(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    pollfd p{fd_, POLLIN, 0};
    // poll returns 0 on timeout and -1 on error; both give "", as does an empty or failed recv.
    if (poll(&p, 1, static_cast<int>(limit.count())) != 1) return "";
    char buf[256];
    // recv takes one datagram per call, and a datagram longer than 256 bytes is cut to fit.
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(Gateway, AsASystemdServiceItTakesItsSecretsFromCredentialsAndTellsReadyAndStopping) {
  TempDir dir, credentials;
  // The credential files end with a newline; the 200 answer below shows that the key read from
  // admin-key still matches "key1".
  std::ofstream(credentials.File("admin-key")) << "key1\n";
  // CleanSandbox resets the shared default sandbox, and the later SharedSandbox() calls return
  // that same instance.
  std::ofstream(credentials.File("auth-password")) << CleanSandbox().password() << "\n";
  NotifySocket notify(dir.File("notify"));
  ASSERT_TRUE(notify.bound());
  const uint16_t port = FreePort();
  std::vector<std::string> env = EnvFor(testing::SharedSandbox());
  env.push_back("CREDENTIALS_DIRECTORY=" + credentials.path());
  // Neither -admin, -apikey nor -password is given: the admin key and password come from
  // CREDENTIALS_DIRECTORY and the API key from the environment.
  env.push_back("VESK_API_KEY=api-secret");
  env.push_back("NOTIFY_SOCKET=" + dir.File("notify"));
  // Process is started directly instead of through Gateway, because readiness is read from the
  // notify socket here and not from the stderr line.
  Process gw(VESK_GATEWAY,
             {"-authlogin", testing::SharedSandbox().login(), "-login", "u", "-endpoint", "test", "-port",
              std::to_string(port)},
             dir.path(), env);
  // Ready comes once it listens, and the key from the credential works.
  ASSERT_EQ(notify.Next(), "READY=1") << gw.Stderr();
  EXPECT_EQ(http::testing::Exchange(port, "GET", "/enums", "", "Authorization: key1\r\n").status, 200);
  // The start-up banner prints the admin key masked, and no warning may appear, which shows the
  // missing flags were not treated as a problem.
  EXPECT_NE(gw.Stderr().find("admin key:      ********\n"), std::string::npos);
  EXPECT_EQ(gw.Stderr().find("warning: "), std::string::npos) << gw.Stderr();
  // SIGTERM must first produce STOPPING=1 on the socket, and then the process exits with status 1.
  gw.Signal(SIGTERM);
  EXPECT_EQ(notify.Next(), "STOPPING=1");
  EXPECT_EQ(gw.Wait(), 1);
}

TEST(Gateway, SettingsAreValidatedStoredAndKeptAcrossRestarts) {
  TempDir dir;
  {
    Gateway gw(dir);
    ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
    // The first start in an empty directory finds no settings store and reports that it uses the
    // defaults.
    EXPECT_NE(gw.process().Stderr().find("No settings DB found: set to defaults"), std::string::npos);
    auto defaults = gw.WithKey("GET", "/settings");
    EXPECT_EQ(defaults.status, 200);
    EXPECT_NE(defaults.body.find("\"CatalogCount\":300,"), std::string::npos);
    EXPECT_NE(defaults.body.find("\"WorkerPause\":60,"), std::string::npos);
    EXPECT_NE(defaults.body.find("\"Enterprise\":null}\n"), std::string::npos);

    const std::string valid =
        R"({"CatalogCount":10,"JournalCount":20,"VDCount":30,"WorkerPause":15,"VDStartDate":"2021-03-01",)"
        R"("JournalStartDate":"2021-01-01","VetInspectionResult":"MISMATCH"})";
    std::string bad = valid;
    // The replaced text is 16 characters long: 11 for WorkerPause, 2 quotes, the colon and the two
    // digits. It becomes the same pair with 10.
    bad.replace(bad.find("\"WorkerPause\":15"), 16, "\"WorkerPause\":10");
    auto refused = gw.WithKey("POST", "/settings", bad);
    // The refused value gives status 500 with the validation message, and the GET that follows
    // shows the defaults untouched.
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "{\"message\":\"worker pause should be in range 1-1000\"}\n");
    EXPECT_EQ(gw.WithKey("GET", "/settings").body, defaults.body);

    // Truncated JSON is answered with 422 and a JSON string body, which therefore starts with a
    // quote, not an object.
    auto unreadable = gw.WithKey("POST", "/settings", "{\"CatalogCount\":");
    EXPECT_EQ(unreadable.status, 422);
    EXPECT_EQ(unreadable.body.front(), '"');

    auto ok = gw.WithKey("POST", "/settings", valid);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "\"ok\"\n");
    EXPECT_EQ(gw.Interrupt(), 1);
  }
  {
    // The second start in the same directory reads the settings.db written by the first.
    Gateway gw(dir);
    ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
    EXPECT_NE(gw.process().Stderr().find("Settings fetched from DB"), std::string::npos) << gw.process().Stderr();
    // With ?pretty the answer is indented by four spaces per level, one field per line.
    auto kept = gw.WithKey("GET", "/settings?pretty");
    EXPECT_NE(kept.body.find("\n    \"CatalogCount\": 10,\n"), std::string::npos) << kept.body;
    EXPECT_NE(kept.body.find("\"VetInspectionResult\": \"MISMATCH\""), std::string::npos);

    // DELETE restores the defaults in place, as the next GET shows with a CatalogCount of 300.
    auto reset = gw.WithKey("DELETE", "/settings");
    EXPECT_EQ(reset.body, "\"runlevel settings are set to default\"\n");
    EXPECT_NE(gw.WithKey("GET", "/settings").body.find("\"CatalogCount\":300,"), std::string::npos);
    EXPECT_EQ(gw.Interrupt(), 1);
  }
}

TEST(Gateway, ApplicationQueueOverREST) {
  TempDir dir;
  Gateway gw(dir);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();

  EXPECT_EQ(gw.WithKey("GET", "/applications").body, "[]\n");
  // The application carries the placeholder in ApiKey and the real key inside RequestRawXML, so
  // the test can check where each ends up.
  const std::string app =
      R"({"Id":"a1","Type":"ResolveDiscrepancy","Status":"OUTGOING","ApiKey":"***your-api-key***",)"
      R"("DataRawXML":"<x/>","RequestRawXML":"<k>api-secret</k>","ResultRawXML":"r"})";
  auto stored = gw.WithKey("POST", "/applications", app);
  EXPECT_EQ(stored.status, 201);
  EXPECT_NE(stored.body.find("\"Id\":\"a1\""), std::string::npos);
  // The 201 answer already has the key replaced.
  EXPECT_EQ(stored.body.find("api-secret"), std::string::npos) << "answered with the unmasked key";

  auto listed = gw.WithKey("GET", "/applications");
  EXPECT_NE(listed.body.find("\"ApiKey\":\"***your-api-key***\""), std::string::npos);
  // The list blanks every raw XML field, including ResponseRawXML and GetResultRequestRawXML,
  // which were never sent.
  for (const char* raw : {"DataRawXML", "RequestRawXML", "ResponseRawXML", "GetResultRequestRawXML", "ResultRawXML"}) {
    EXPECT_NE(listed.body.find("\"" + std::string(raw) + "\":\"\""), std::string::npos) << raw;
  }

  auto one = gw.WithKey("GET", "/application/a1");
  EXPECT_EQ(one.status, 200);
  EXPECT_NE(one.body.find("\"RequestRawXML\":\"\\u003ck\\u003e***your-api-key***\\u003c/k\\u003e\""),
            std::string::npos)
      << one.body;
  EXPECT_EQ(one.body.find("api-secret"), std::string::npos);

  auto missing = gw.WithKey("GET", "/application/nope");
  // An unknown id is answered with 500 and the repository's message, not with 404.
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.body, "{\"message\":\"application repository: no application with id: nope\"}\n");

  auto cleared = gw.WithKey("DELETE", "/applications/deleteAll");
  EXPECT_EQ(cleared.status, 200);
  EXPECT_TRUE(cleared.body.empty());
  EXPECT_EQ(gw.WithKey("GET", "/applications").body, "[]\n");
  EXPECT_EQ(gw.Interrupt(), 1);
}

TEST(Gateway, AStoreFileThatCannotBeOpenedStopsWithStatusTwo) {
  TempDir dir;
  {
    // 8192 bytes of 'x' make vesk.db a file the store cannot open.
    std::ofstream junk(dir.File("vesk.db"), std::ios::binary);
    junk << std::string(8192, 'x');
  }
  Outcome o = RunToEnd(VESK_GATEWAY, kCredentials, dir.path());
  EXPECT_EQ(o.status, 2) << o.err;
  // The run ends with status 2 and "invalid database". No lock file remains, and settings.db is
  // never created, so start-up stops before the settings store is made.
  EXPECT_NE(o.err.find("invalid database"), std::string::npos) << o.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("catalog.db.lock")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("vesk.db.lock")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("settings.db")));
}

TEST(Gateway, UnitsAndPurposesAreSynchronisedAtStartWhenAMonthOld) {
  Sandbox& sandbox = CleanSandbox();
  TempDir dir;
  {
    Gateway gw(dir);
    ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
    const std::string err = gw.process().Stderr();
    EXPECT_NE(err.find("units catalog outdated, syncing...."), std::string::npos) << err;
    EXPECT_NE(err.find("purpose catalog outdated, syncing...."), std::string::npos) << err;
    EXPECT_TRUE(ListsAll(gw.WithKey("GET", "/units").body, sandbox, "units"));
    EXPECT_TRUE(ListsAll(gw.WithKey("GET", "/purposes").body, sandbox, "purposes"));
    // Countries come back as "[]" with no newline: that catalog is not filled at start.
    EXPECT_EQ(gw.WithKey("GET", "/countries").body, "[]") << "only units and purposes are kept fresh";
    EXPECT_EQ(gw.Interrupt(), 1);
  }
  // Requests are cleared so that only those of the second start are inspected below.
  sandbox.ClearRequests();
  // The second start runs at trace level, and its log must report both catalogs as current.
  Gateway again(dir, {"-loglevel", "trace"});
  ASSERT_TRUE(again.ready()) << again.process().Stderr();
  const std::string err = again.process().Stderr();
  EXPECT_NE(err.find("units catalog is up to date!"), std::string::npos) << err;
  EXPECT_NE(err.find("purposes catalog is up to date!"), std::string::npos) << err;
  // No recorded request may be a unit or purpose list request, since both catalogs were filled
  // less than a month ago.
  for (const testing::ReceivedRequest& r : sandbox.Requests()) {
    EXPECT_EQ(r.body.find("getUnitListRequest"), std::string::npos);
    EXPECT_EQ(r.body.find("getPurposeListRequest"), std::string::npos);
  }
  EXPECT_EQ(again.Interrupt(), 1);
}

// Whether the process has the TLS client library mapped.
bool LoadedCurl(pid_t pid) {
  // Each line of /proc/<pid>/maps is one mapping, ending with the file path when there is one; any
  // path containing "/libcurl" counts.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("/libcurl") != std::string::npos) return true;
  }
  return false;
}

std::string FileBytes(const std::string& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A restart with its own enterprises and the catalogs it checks stored
// writes no store file, asks the remote service nothing and loads the TLS
// client only at the first call to the service: what keeps a restart quick.
TEST(Gateway, ARestartWithEverythingStoredWritesNothingAndLoadsTheRemoteClientAtItsFirstCall) {
  Sandbox& sandbox = CleanSandbox();
  TempDir dir;
  // -issuerid makes the first start fetch and store the issuer's own enterprises, so the restart
  // finds them stored.
  const std::vector<std::string> own = {"-issuerid", sandbox.issuer()};
  {
    Gateway first(dir, own, sandbox);
    ASSERT_TRUE(first.ready()) << first.process().Stderr();
    EXPECT_EQ(first.Interrupt(), 1);
  }
  std::map<std::string, std::string> stored;
  // The byte snapshots of the three store files are taken after the first run has stopped, before
  // the second run starts.
  for (const char* f : {"catalog.db", "vesk.db", "settings.db"}) stored[f] = FileBytes(dir.File(f));
  sandbox.ClearRequests();

  Gateway again(dir, own, sandbox);
  ASSERT_TRUE(again.ready()) << again.process().Stderr();
  // The restart must make no request to the sandbox, and libcurl must not be mapped yet.
  EXPECT_TRUE(sandbox.Requests().empty());
  EXPECT_FALSE(LoadedCurl(again.process().pid()));
  // The bytes are compared with == inside EXPECT_TRUE, so a failure prints the file name instead
  // of the binary contents.
  for (const auto& [f, bytes] : stored) EXPECT_TRUE(FileBytes(dir.File(f)) == bytes) << f << " was written";
  // The restart did all the same: the own enterprises are known.
  auto enterprises = again.WithKey("GET", "/myBusinessEntity/enterprises");
  EXPECT_EQ(enterprises.status, 200);
  EXPECT_NE(enterprises.body.find(sandbox.issuer()), std::string::npos) << enterprises.body;

  // This is the first route that calls the remote service. After it the sandbox has requests and
  // libcurl is mapped into the process.
  auto listed = again.WithKey("GET", "/myBusinessEntity/getActivityLocationList");
  EXPECT_EQ(listed.status, 200) << listed.body;
  EXPECT_FALSE(sandbox.Requests().empty());
  EXPECT_TRUE(LoadedCurl(again.process().pid()));
  EXPECT_EQ(again.Interrupt(), 1);
}

TEST(Gateway, AStartUpSynchronisationThatFailsEndsTheProcess) {
  Sandbox& sandbox = CleanSandbox();
  struct Case {
    std::string operation, message;
  } cases[] = {{"getUnitListRequest", "cannot get units list"}, {"getPurposeListRequest", "cannot get purposes list"}};
  for (const Case& c : cases) {
    sandbox.Reset();
    // The sandbox answers the named operation once with HTML, so the start-up synchronisation of
    // that catalog fails.
    sandbox.Inject(Injection::Html().On("", c.operation).Times(1));
    TempDir dir;
    // RunToEnd is used because the process is expected to exit by itself. Status 1, the catalog's
    // message, and no listening line show that it stopped before serving.
    Outcome o = RunToEnd(VESK_GATEWAY, ArgsFor(sandbox, FreePort(), {}), dir.path(), EnvFor(sandbox));
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("http server started on"), std::string::npos) << o.err;
  }
  // The sandbox is reset after the loop so that later tests sharing it do not inherit the last
  // case's state.
  sandbox.Reset();
}

TEST(Gateway, CatalogRoutesSynchroniseFromTheServiceAndKeepWhatTheyHaveWhenItIsGone) {
  // This sandbox is private to the test, with 450 business entities, so stopping it below leaves
  // the shared sandboxes untouched.
  testing::SandboxConfig config;
  config.sizes = {{"businessEntities", 450}};
  Sandbox sandbox(config);
  TempDir dir;
  Gateway gw(dir, {}, sandbox);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();

  // The mark limits the log search to lines written after the sync was started.
  size_t mark = gw.process().StderrMark();
  auto started = gw.WithKey("GET", "/businessEntities/syncAll");
  EXPECT_EQ(started.status, 200);
  EXPECT_EQ(started.body, "\"GetBusinessEntityList started\"\n");
  // The second and last page of 300 (the default page size) has come; it is
  // stored just after this line.
  ASSERT_TRUE(gw.process().WaitForStderrAfter("total/count/offset:450 150 300", mark)) << gw.process().Stderr();
  std::string listed;
  // The list is polled for up to 20 seconds because storing happens after the logged page.
  ASSERT_TRUE(testing::WaitUntil(
      [&] {
        listed = gw.WithKey("GET", "/businessEntities").body;
        return ListsAll(listed, sandbox, "businessEntities");
      },
      std::chrono::seconds(20)));
  EXPECT_EQ(sandbox.RequestsFor("getBusinessEntityListRequest").size(), 2u) << "pages of 300, the default page size";

  // An unknown GUID with nocache gives 500 with the use case's empty-result message.
  auto missing = gw.WithKey("GET", "/unit/no-such-guid/nocache");
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.body, "{\"message\":\"usecase GetUnitGUID empty struct error\"}\n");

  // The sync time is read before the sandbox stops, so it can be compared after the failed sync.
  const std::string synctime = gw.WithKey("GET", "/businessEntities/syncTime").body;
  EXPECT_EQ(sandbox.Stop(SIGTERM), 0);
  // The changes sync still answers "started" once the service is gone, because its failure happens
  // after the answer is sent.
  auto changed = gw.WithKey("GET", "/businessEntities/syncChanged");
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "\"GetBusinessEntityChangesList started\"\n");
  auto fetched = gw.WithKey("GET", "/businessEntity/" + sandbox.Guid("businessEntities", 7) + "/nocache");
  EXPECT_EQ(fetched.status, 500);
  // A nocache fetch goes to the remote service, and it fails with the HTTP error text of the
  // request.
  EXPECT_EQ(fetched.body.rfind("{\"message\":\"usecase GetBusinessEntityByGUID http error: \\n\\tPost ", 0), 0u)
      << fetched.body;
  // The stored list and the sync time stay exactly as they were before the failed sync.
  EXPECT_EQ(gw.WithKey("GET", "/businessEntities").body, listed);
  EXPECT_EQ(gw.WithKey("GET", "/businessEntities/syncTime").body, synctime);
  EXPECT_EQ(gw.Interrupt(), 1);
}

// The live log: info-level lines as they are logged, to every reader that
// opened with the admin key.
// A peer whose activity-location pages never move forward: the first start
// ends its refresh of the own business entity after two requests, logs why
// and goes on to listen.
TEST(Gateway, AFirstStartListensThoughTheActivityLocationPagesNeverMove) {
  Sandbox& sandbox = CleanSandbox();
  // Every activity-location answer claims offset 0 with one record out of a billion, so the paging
  // never advances.
  sandbox.Inject(Injection::Lie().Total(1000000000).Count(1).Offset(0).On("", "getActivityLocationListRequest"));
  TempDir dir;
  Gateway gw(dir, {"-issuerid", sandbox.issuer()}, sandbox);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
  // Exactly two requests are made: the refresh gives up after the second answer repeats offset 0,
  // logs the asked and answered offsets, and start-up goes on to listen.
  EXPECT_EQ(sandbox.RequestsFor("getActivityLocationListRequest").size(), 2u);
  EXPECT_NE(gw.process().Stderr().find("activity location list: asked for offset 4, answered at offset 0"),
            std::string::npos)
      << gw.process().Stderr();
  EXPECT_EQ(gw.Interrupt(), 1);
}

TEST(Gateway, LiveLogStreamsInfoLinesToReadersWithTheKey) {
  using http::testing::WsClient;
  TempDir dir;
  Gateway gw(dir);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
  WsClient wrong(gw.port(), "/ws");
  WsClient a(gw.port(), "/ws");
  WsClient b(gw.port(), "/ws");
  // 101 means the WebSocket upgrade succeeded for all three readers.
  for (WsClient* c : {&wrong, &a, &b}) ASSERT_EQ(c->status(), 101);
  // The first text frame a reader sends is taken as the admin key. The wrong key gets a close
  // frame with code 1008, the WebSocket policy-violation code.
  ASSERT_TRUE(wrong.SendText("key2"));
  ASSERT_TRUE(a.SendText("key1"));
  ASSERT_TRUE(b.SendText("key1"));
  auto refused = wrong.Read();
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->close);
  EXPECT_EQ(refused->code, 1008);

  // A unit not in the store is asked of the remote service, with an info line.
  const std::string guid = testing::SharedSandbox().Guid("units", 3);
  // Deleting the unit from the store forces the next GET to ask the remote service, which logs the
  // info line that the readers wait for.
  EXPECT_EQ(gw.WithKey("DELETE", "/unit/" + guid).status, 200);
  EXPECT_EQ(gw.WithKey("GET", "/unit/" + guid).status, 200);
  // Each reader holding the key reads frames until that line arrives; a close frame or a failed
  // read ends the test.
  for (WsClient* c : {&a, &b}) {
    bool seen = false;
    while (!seen) {
      auto m = c->Read();
      ASSERT_TRUE(m);
      ASSERT_FALSE(m->close);
      seen = m->text.find("not found in cache, requesting from Vesk") != std::string::npos;
    }
  }
  // A plain GET on the live-log path stays 404 while upgraded readers are connected.
  EXPECT_EQ(gw.Call("GET", "/ws").status, 404);
  EXPECT_EQ(gw.Interrupt(), 1);
}

}  // namespace
}  // namespace vesk::e2e

namespace vesk::e2e {
namespace {

constexpr std::string_view kKey = "api-secret";  // what ArgsFor gives as -apikey

// A pause of one second lets the workers run within a test.
void StoreShortPause(const TempDir& dir) {
  // The pause is written into settings.db before the service starts, so the first start finds
  // stored settings and the workers cycle every second.
  const Error err = testing::StoreShortPause(dir.File("settings.db"));
  ASSERT_FALSE(err) << err.Text();
}

// A document list application as the operator's queue route takes it.
std::string DocumentListApplication(const Sandbox& sandbox, const std::string& enterprise) {
  models::Application a;
  a.Id = "list-1";
  a.Type = "GetVetDocumentList";
  a.EnterpriseGUID = enterprise;
  a.Status = "OUTGOING";
  // ApiKey carries the mask, and the test at the end shows that the real key still reaches the
  // sandbox.
  a.ApiKey = std::string(models::kApiKeyMask);
  a.ServiceId = "vesk-g2b.service:2.1";
  a.IssuerId = sandbox.issuer();
  a.IssueDate = models::VeskTime::Now();
  // The request asks for 100 documents from offset 0 for the enterprise, and a fresh UUID is used
  // as the transaction id on each call.
  a.DataRawXML = "\n<vesk:getVetDocumentListRequest>\n <vesk:localTransactionId>" + NewUUID() +
                 "</vesk:localTransactionId>\n <bs:listOptions>\n  <bs:count>100</bs:count>\n  <bs:offset>0</bs:offset>\n"
                 " </bs:listOptions>\n <dt:enterpriseGuid>" + enterprise + "</dt:enterpriseGuid>\n</vesk:getVetDocumentListRequest>\n";
  // The envelope is built from the fields set above, so it must come after them.
  a.RequestRawXML = application::SubmissionEnvelope(a);
  std::string body;
  // Marshal returns an error that is false on success.
  EXPECT_FALSE(json::Marshal(a, body));
  return body;
}

// A sandbox that takes the key ArgsFor gives.
testing::SandboxConfig PipelineSandbox() {
  testing::SandboxConfig config;
  // The sandbox accepts only requests that carry the key ArgsFor passes with -apikey.
  config.api_key = std::string(kKey);
  return config;
}

// Checks done() each time a worker of `p` starts a cycle, as it logs the
// applications due ("Total outgoing applications: ", "Total ACCEPTED or
// IN_PROCESS applications: "); the queue changes only within cycles. False
// when no cycle has come for a minute.
template <class F>
bool AtACycle(const Process& p, F done) {
  // done() is checked before any wait, so a state already reached returns true at once. A wait for
  // a line after the mark that lasts longer than one minute gives false.
  size_t mark = p.StderrMark();
  while (!done()) {
    if (!p.WaitForStderrAfter(" applications: ", mark, std::chrono::minutes(1))) return false;
  }
  return true;
}

TEST(Pipeline, TheOwnEnterprisesAndADocumentListRunToCompletionAcrossAKill) {
  Sandbox& sandbox = CleanSandbox(PipelineSandbox());
  // The first total shows up below as the enterprise's TotalIncomingVD of 250.
  sandbox.SetTotals(250, 0);
  const std::string own = sandbox.Guid("enterprises", 0);
  TempDir dir;
  StoreShortPause(dir);
  std::string logs;
  {
    Gateway gw(dir, {"-issuerid", sandbox.issuer(), "-loglevel", "trace"}, sandbox);
    ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
    const std::string enterprises = gw.WithKey("GET", "/myBusinessEntity/enterprises").body;
    // Enterprises 0, 1 and 3 are listed, while enterprise 2 is left out as inactive.
    for (uint64_t e : {0, 1, 3}) EXPECT_NE(enterprises.find(sandbox.Guid("enterprises", e)), std::string::npos);
    EXPECT_EQ(enterprises.find(sandbox.Guid("enterprises", 2)), std::string::npos) << "inactive";
    EXPECT_NE(gw.process().Stderr().find("Список площадок:"), std::string::npos);

    ASSERT_EQ(gw.WithKey("POST", "/applications", DocumentListApplication(sandbox, own)).status, 201);
    // Stopped dead once the second page is under way: queued with the
    // first page's result, then submitted, which only the sandbox tells.
    size_t mark = gw.process().StderrMark();
    // Once a follow-up application for the next page has been created and the sandbox has received
    // at least two submissions, the process is killed with SIGKILL, with no orderly shutdown.
    ASSERT_TRUE(gw.process().WaitForStderrAfter("New application created on TOTAL COUNT OFFSET", mark,
                                                std::chrono::minutes(1)))
        << gw.process().Stderr();
    ASSERT_TRUE(testing::WaitUntil([&] { return sandbox.ApplicationsSubmitted() >= 2; }, std::chrono::seconds(20)))
        << gw.process().Stderr();
    gw.process().Signal(SIGKILL);
    gw.process().Wait();
    logs += gw.process().Stderr();
  }
  // The restart resumes from what the killed run left in the stores, and the queue must drain to
  // empty within the worker cycles.
  Gateway again(dir, {"-issuerid", sandbox.issuer(), "-loglevel", "trace"}, sandbox);
  ASSERT_TRUE(again.ready()) << again.process().Stderr();
  EXPECT_TRUE(AtACycle(again.process(), [&] { return again.WithKey("GET", "/applications").body == "[]\n"; }))
      << again.WithKey("GET", "/applications").body;
  const std::string counted = again.WithKey("GET", "/myBusinessEntity/enterprises").body;
  EXPECT_NE(counted.find("\"GUID\":\"" + own + "\",\"AddressView\""), std::string::npos);
  // The enterprise counts all 250 documents and is no longer locked for fetching, so the
  // interrupted list was completed.
  EXPECT_NE(counted.find("\"TotalIncomingVD\":250"), std::string::npos) << counted;
  EXPECT_NE(counted.find("\"LockGetIncomingVD\":false"), std::string::npos);
  EXPECT_EQ(again.WithKey("GET", "/myBusinessEntity/" + own + "/unlock/GetVetDocumentLock").body, "unlocked");
  for (const std::string& answer : {counted, again.WithKey("GET", "/myBusinessEntity/getActivityLocationList").body}) {
    EXPECT_EQ(answer.find(kKey), std::string::npos);
  }
  EXPECT_EQ(again.Interrupt(), 1);
  logs += again.process().Stderr();

  // The key was sent, and rests nowhere: not in a store file, not in a log line.
  bool sent = false;
  // Some request body sent to the sandbox must have carried the key, while neither run's log may
  // contain it.
  for (const testing::ReceivedRequest& r : sandbox.Requests()) sent = sent || r.body.find(kKey) != std::string::npos;
  EXPECT_TRUE(sent);
  EXPECT_EQ(logs.find(kKey), std::string::npos);
  for (const char* f : {"catalog.db", "vesk.db", "settings.db"}) {
    // Each store file is dumped by the store tool. No dump may contain the key, and vesk.db must
    // hold the enterprise's document bucket.
    Outcome dump = RunToEnd(VESK_STORE_TOOL, {"dump", dir.File(f)}, dir.path());
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out.find(kKey), std::string::npos) << f;
    if (std::string(f) == "vesk.db") {
      EXPECT_NE(dump.out.find(own + "-vetdocuments"), std::string::npos);
    }
  }
}

TEST(Pipeline, AnEnterprisesDocumentsAndStockWalkThroughTheirRoutes) {
  Sandbox& sandbox = CleanSandbox(PipelineSandbox());
  sandbox.SetInProcessPolls(0);
  // These totals give the five documents and four stock entries that are asserted below.
  sandbox.SetTotals(5, 4);
  const std::string ent = sandbox.Guid("enterprises", 1);
  TempDir dir;
  StoreShortPause(dir);
  Gateway gw(dir, {"-issuerid", sandbox.issuer()}, sandbox);
  ASSERT_TRUE(gw.ready()) << gw.process().Stderr();
  const std::string at = "/myenterprise/" + ent;
  // A completed discrepancy resolution stays in the queue as "COMPLETED".
  const auto idle = [&] {
    const std::string queue = gw.WithKey("GET", "/applications").body;
    for (const char* pending : {"\"OUTGOING\"", "\"ACCEPTED\"", "\"IN_PROCESS\""})
      if (queue.find(pending) != std::string::npos) return false;
    return true;
  };

  // Both fetch routes answer "" at once. The work runs in the worker cycles that AtACycle waits
  // for.
  EXPECT_EQ(gw.WithKey("GET", at + "/vetdocuments/fetchAllIncomingFromVesk").body, "\"\"\n");
  EXPECT_EQ(gw.WithKey("GET", at + "/stockentries/GetStockEntryListOperation").body, "\"\"\n");
  ASSERT_TRUE(AtACycle(gw.process(), idle)) << gw.WithKey("GET", "/applications").body;
  std::vector<models::VetDocument> docs;
  ASSERT_FALSE(json::Unmarshal(gw.WithKey("GET", at + "/vetdocuments").body, docs));
  ASSERT_EQ(docs.size(), 5u);
  // Every stored document must have a production date.
  for (const models::VetDocument& d : docs) EXPECT_FALSE(d.DateOfProduction.empty()) << d.UUID;
  std::vector<models::StockEntry> entries;
  ASSERT_FALSE(json::Unmarshal(gw.WithKey("GET", at + "/stockentries").body, entries));
  ASSERT_EQ(entries.size(), 4u);

  const auto xml = gw.WithKey("GET", at + "/vetdocumentXML/" + docs[0].UUID);
  EXPECT_EQ(xml.Header("Content-Type"), "application/xml; charset=UTF-8");
  EXPECT_NE(xml.body.find("</VetDocument>"), std::string::npos);
  EXPECT_NE(gw.WithKey("GET", at + "/stockentryXML/" + entries[0].GUID).body.find("</StockEntry>"), std::string::npos);

  // Processing an incoming document marks it IN_PROCESS in the store until a worker cycle
  // completes it.
  EXPECT_EQ(gw.WithKey("POST", at + "/vetdocuments/processIncoming", "[\"" + docs[0].UUID + "\"]").status, 200);
  EXPECT_NE(gw.WithKey("GET", at + "/vetdocument/" + docs[0].UUID).body.find("\"LocalStatus\":\"IN_PROCESS\""),
            std::string::npos);
  const auto resolved =
      gw.WithKey("POST", at + "/stockentry/" + entries[0].GUID + "/resolveDiscrepancy", "{\"Volume\":3}");
  EXPECT_EQ(resolved.status, 200);
  EXPECT_EQ(resolved.body, "\"\"\n");
  ASSERT_TRUE(AtACycle(gw.process(), idle)) << gw.WithKey("GET", "/applications").body;
  // Once the queue is idle, the processed document is gone from the store, and the stock entry's
  // batch volume is the 3 sent in the resolution.
  EXPECT_EQ(gw.WithKey("GET", at + "/vetdocument/" + docs[0].UUID).status, 404);
  models::StockEntry counted;
  ASSERT_FALSE(json::Unmarshal(gw.WithKey("GET", at + "/stockentry/" + entries[0].GUID).body, counted));
  EXPECT_EQ(counted.Batch.Volume, 3.0f);
  EXPECT_EQ(gw.Interrupt(), 1);
}

}  // namespace
}  // namespace vesk::e2e
