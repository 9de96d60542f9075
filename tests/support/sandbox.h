// A running vesk-sandbox, the product's substitute remote service, for every
// test that talks to the remote service.
//
//   vesk::testing::SandboxConfig config;
//   config.sizes = {{"businessEntities", 250}};
//   vesk::testing::Sandbox sandbox(config);
//   // point the client at it:
//   //   sandbox.Url("/platform/services/2.1/EnterpriseService"), sandbox.login(), sandbox.password(),
//   //   CURLOPT_CAINFO = sandbox.ca_file() (or SSL_CERT_FILE for OpenSSL's default paths)
//   sandbox.Inject(Injection::Fault().On("", "getBusinessEntityListRequest").Times(1));
//   ... run the code under test ...
//   std::vector<ReceivedRequest> seen = sandbox.Requests();
//
// The constructor starts build/vesk-sandbox in a fresh temporary directory
// with free ports and waits until it listens; the destructor stops it
// (SIGTERM) and removes the directory. Control calls that the sandbox
// refuses throw std::runtime_error with its answer, which fails the test.
//
// What the sandbox serves (see the README's "Sandbox" section): six
// catalogs of generated records, deterministic from the seed; every tenth
// record has a planned change (an older version, last false, then the
// current one; every fourth such change a deletion: active false, last
// true) between 2024-06-01 and a few days later; edits made here add
// versions at the current time. Business entity 0 is the demo business
// entity, GUID issuer(), owning enterprises 0 to 3, of which 2 is inactive.
// Applications (ApplicationManagementService) are answered from the desk:
// submissions checked for the API key, results of every kind made on the
// fly (see the desk calls below).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/dataset.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace vesk::testing {

struct SandboxConfig {
  uint64_t seed = 1;
  // Records per catalog by its key ("businessEntities", "enterprises",
  // "countries", "regions", "units", "purposes"); the others keep their
  // default sizes.
  std::map<std::string, uint64_t> sizes;
  std::string login = "sandbox";
  std::string password = "sandbox";
  std::string api_key = "sandbox-api-key";

  bool operator==(const SandboxConfig&) const = default;
};

// A misbehaviour of the service side for matching requests.
class Injection {
 public:
  // A SOAP fault, HTTP 500.
  static Injection Fault(std::string fault_string = "Internal error", std::string fault_code = "Server");
  // Any status with a body.
  static Injection Status(int status, std::string body = "", std::string content_type = "text/plain");
  // An HTML error page, as a proxy in front of the service answers.
  static Injection Html(int status = 503);
  // The normal answer after a pause.
  static Injection Delay(int64_t milliseconds);
  // The request is read and not answered; the connection is closed after
  // `seconds`, or when the client closes it (0).
  static Injection Stall(int64_t seconds = 0);
  // The status line and headers of a 200 answer, then a body that never
  // ends (until the client closes). With `announced` > 0 the headers carry
  // that Content-Length, else the body is chunked.
  static Injection Endless(int64_t announced = 0);
  // The normal answer, sent one byte every `ms_per_byte` milliseconds.
  static Injection Trickle(int64_t ms_per_byte);
  // The status line of a 200 answer, then the connection is closed.
  static Injection Cut();
  // A refusal that quotes the request: a SOAP fault whose faultstring holds
  // the whole request body, with the given HTTP status.
  static Injection Quote(int status = 500);

  // Shaping of the normal answer; every matching shaping rule applies
  // together with at most one of the rules above (the first that matches).
  // List answers (catalog full and changes lists, activity locations, and
  // the list pages of application results) hold at most `records` records
  // per page; their total, count and offset stay true.
  static Injection Cap(int64_t records);
  // List answers carry the attributes set with Total, Count and Offset
  // below instead of the true ones; the records are the page asked for, or
  // `Records(n)` of them (0: an empty page).
  static Injection Lie();
  Injection& Total(int64_t n);
  Injection& Count(int64_t n);
  Injection& Offset(int64_t n);
  Injection& Records(int64_t n);
  // Every xsd:dateTime value of the answer written in another lexical form
  // the schema allows, the same instant: "Z" (UTC, "…T07:00:00Z"),
  // "fraction" ("…T10:00:00.1234567+03:00"), "offset" (another zone,
  // "…T04:30:00-02:30"), "zfraction" ("…T07:00:00.5Z").
  static Injection TimeForm(std::string form);
  // When the matching request arrives, before it is answered, the record
  // gets a new version with the fields given (as Sandbox::Change does).
  static Injection Change(std::string catalog, std::string guid, std::string fields_json);

  // The HTTP status of a Fault, Html or Quote answer (a SOAP fault with 200,
  // as some services send).
  Injection& HttpStatus(int status);

  // Only requests to this service path and/or with this operation element
  // (empty: any).
  Injection& On(std::string path, std::string operation = "");
  // Only the next n matching requests (default: all).
  Injection& Times(int n);
  // Not the first n matching requests: they are answered as if the rule
  // were not there.
  Injection& Skip(int n);

  std::string Json() const;  // the control interface's form

 private:
  explicit Injection(std::string action) : action_(std::move(action)) {}
  std::string action_;
  std::vector<std::pair<std::string, std::string>> strings_;
  std::vector<std::pair<std::string, int64_t>> numbers_;
  std::string fields_json_;  // Change: a JSON object
};

struct ReceivedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // First value, the name compared ignoring case; "" when absent.
  std::string Header(std::string_view name) const;
};

// The identity of a version made by Change or Delete.
struct NewVersion {
  std::string guid;
  std::string uuid;
  std::string update_date;  // service form
};

class Sandbox {
 public:
  explicit Sandbox(SandboxConfig config = {});
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Where to reach it. base_url() is "https://127.0.0.1:<port>"; Url(path)
  // appends a service path.
  const std::string& base_url() const { return base_url_; }
  std::string Url(std::string_view service_path) const { return base_url_ + std::string(service_path); }
  uint16_t port() const { return port_; }
  uint16_t control_port() const { return control_port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::string& login() const { return config_.login; }
  const std::string& password() const { return config_.password; }
  const std::string& api_key() const { return config_.api_key; }
  const std::string& issuer() const { return issuer_; }  // the demo business entity's GUID
  const SandboxConfig& config() const { return config_; }

  // The data served before any edit, for computing expected records with
  // the sandbox library: sandbox::CurrentRecord<models::Unit>(dataset(), 7),
  // sandbox::RecordGuid(dataset(), sandbox::Catalog::kUnits, 7).
  const sandbox::Dataset& dataset() const { return dataset_; }
  std::string Guid(std::string_view catalog, uint64_t index) const;

  // Control interface.
  void Inject(const Injection& injection);
  void ClearInjections();
  NewVersion Change(std::string_view catalog, std::string_view guid, std::string_view fields_json);
  NewVersion Delete(std::string_view catalog, std::string_view guid);
  void SetSize(std::string_view catalog, uint64_t records);
  std::vector<ReceivedRequest> Requests();
  // The requests whose body holds the element `operation` (under any
  // prefix), in arrival order.
  std::vector<ReceivedRequest> RequestsFor(std::string_view operation);
  // Points this process at the sandbox as the test endpoint would: Settings'
  // service URLs and credentials, and SSL_CERT_FILE naming its CA.
  void PointSettingsHere() const;
  void ClearRequests();
  void Reset();  // sizes as started, no edits, injections, requests or applications

  // The application desk. Each application answers "IN_PROCESS" n times
  // (default 1) before its result; every enterprise's lists hold `documents`
  // vet documents and `stock_entries` stock entries (defaults 250 and 120),
  // or only the one named. RejectNext and MiscountNext decide the outcome of
  // the next `times` applications whose data is `operation`
  // ("getVetDocumentListRequest", "getStockEntryListRequest",
  // "processIncomingConsignmentRequest", "resolveDiscrepancyRequest"): a
  // rejection with an errors element, or a list page whose count attribute
  // is one more than its records. HTTP errors of submission or polling are
  // Injections on "submitApplicationRequest" or "receiveApplicationResultRequest".
  void SetInProcessPolls(int n);
  void SetTotals(uint64_t documents, uint64_t stock_entries, std::string_view enterprise = "");
  void RejectNext(std::string_view operation, std::string_view code, std::string_view error, int times = 1);
  void MiscountNext(std::string_view operation, int times = 1);
  uint64_t ApplicationsSubmitted();

  // Stops it with the signal; its exit status, or -1 when it did not exit
  // in time or died by a signal.
  int Stop(int signal);
  std::string Stderr() const { return process_->Stderr(); }
  pid_t pid() const { return process_->pid(); }

 private:
  // One control request; the body of a 200 answer, else throws.
  std::string Control(std::string_view method, std::string_view path, std::string_view body = "");

  SandboxConfig config_;
  TempDir dir_;
  std::unique_ptr<Process> process_;
  sandbox::Dataset dataset_;
  uint16_t port_ = 0;
  uint16_t control_port_ = 0;
  std::string base_url_;
  std::string ca_file_;
  std::string issuer_;
};

// The sandbox of this configuration for the whole test program: started at
// the first call, stopped when the program ends. Each start costs a process
// and its certificates, so the suites of a program share one; a fixture
// that uses it calls Reset() before each test, since the tests before it
// leave their edits, rules, requests and applications behind.
Sandbox& SharedSandbox(const SandboxConfig& config = {});

}  // namespace vesk::testing
