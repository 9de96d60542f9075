/*
 * Drives the sandbox service from a test. Sandbox starts the sandbox binary as a Process with both
 * ports 0 and reads its first line of standard output for the bound ports, the CA file and the
 * issuer. From then on every edit, rule and query is an HTTP request to the control port, sent by
 * Control, which throws unless the answer is 200. Injection builds a rule as an action plus
 * ordered string and number pairs, which Json serialises for POST /rules. Request bodies are
 * assembled by concatenation, with Quoted for strings; answers are parsed with Boost.JSON.
 * SharedSandbox keeps one started Sandbox per distinct configuration for the whole program.
 */
#include "support/sandbox.h"

#include <signal.h>
#include <stdlib.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <charconv>
#include <stdexcept>

#include "config/params.h"
#include "httpserver/text.h"
#include "json/json.h"
#include "sandbox/identity.h"
#include "support/http_harness.h"

namespace vesk::testing {
namespace {

namespace bj = boost::json;

std::string Quoted(std::string_view s) {
  // The string is written as a JSON literal by json::Marshal; the call's own result is discarded.
  std::string out;
  (void)json::Marshal(std::string(s), out);
  return out;
}

// The value of "key=" in the sandbox's start line.
std::string Field(const std::string& line, std::string_view key) {
  // The leading space keeps "ca=" from matching inside a longer key. Example: " https=443
  // ca=/x/ca.pem\n" with key "ca" gives "/x/ca.pem".
  const std::string marker = " " + std::string(key) + "=";
  const auto at = line.find(marker);
  if (at == std::string::npos) return "";
  const auto start = at + marker.size();
  // The value ends at a space or a newline; with neither, npos makes substr take the rest of the
  // line.
  return line.substr(start, line.find_first_of(" \n", start) - start);
}

uint16_t Port(const std::string& text) {
  uint16_t port = 0;
  // A value that does not parse, or that exceeds 65535, leaves the port at 0.
  std::from_chars(text.data(), text.data() + text.size(), port);
  return port;
}

sandbox::Catalog CatalogNamed(std::string_view key) {
  const std::optional<sandbox::Catalog> c = sandbox::CatalogByKey(key);
  // An unknown catalog key throws, so a misspelt key in `sizes` fails the constructor before any
  // process starts.
  if (!c) throw std::runtime_error("no catalog " + std::string(key));
  return *c;
}

NewVersion ReadVersion(const std::string& body) {
  // Invalid JSON, or a missing or non-string guid, uuid or updateDate, throws.
  const bj::object o = bj::parse(body).as_object();
  return NewVersion{std::string(o.at("guid").as_string()), std::string(o.at("uuid").as_string()),
                    std::string(o.at("updateDate").as_string())};
}

}  // namespace

Injection Injection::Fault(std::string fault_string, std::string fault_code) {
  Injection i("fault");
  i.strings_ = {{"faultString", std::move(fault_string)}, {"faultCode", std::move(fault_code)}};
  return i;
}

Injection Injection::Status(int status, std::string body, std::string content_type) {
  Injection i("status");
  i.numbers_ = {{"status", status}};
  i.strings_ = {{"body", std::move(body)}, {"contentType", std::move(content_type)}};
  return i;
}

Injection Injection::Html(int status) {
  Injection i("html");
  i.numbers_ = {{"status", status}};
  return i;
}

Injection Injection::Delay(int64_t milliseconds) {
  Injection i("delay");
  i.numbers_ = {{"ms", milliseconds}};
  return i;
}

Injection Injection::Stall(int64_t seconds) {
  Injection i("stall");
  i.numbers_ = {{"seconds", seconds}};
  return i;
}

Injection Injection::Endless(int64_t announced) {
  Injection i("endless");
  i.numbers_ = {{"announced", announced}};
  return i;
}

Injection Injection::Trickle(int64_t ms_per_byte) {
  Injection i("trickle");
  i.numbers_ = {{"ms", ms_per_byte}};
  return i;
}

Injection Injection::Cut() { return Injection("cut"); }

Injection Injection::Quote(int status) {
  Injection i("quote");
  i.numbers_ = {{"status", status}};
  return i;
}

Injection Injection::Cap(int64_t records) {
  Injection i("cap");
  i.numbers_ = {{"records", records}};
  return i;
}

Injection Injection::Lie() { return Injection("lie"); }

// Setters append rather than replace, so calling one twice writes its key twice.
Injection& Injection::Total(int64_t n) {
  numbers_.emplace_back("total", n);
  return *this;
}

Injection& Injection::Count(int64_t n) {
  numbers_.emplace_back("count", n);
  return *this;
}

Injection& Injection::Offset(int64_t n) {
  numbers_.emplace_back("offset", n);
  return *this;
}

Injection& Injection::Records(int64_t n) {
  numbers_.emplace_back("records", n);
  return *this;
}

Injection Injection::TimeForm(std::string form) {
  Injection i("timeForm");
  i.strings_ = {{"form", std::move(form)}};
  return i;
}

Injection Injection::Change(std::string catalog, std::string guid, std::string fields_json) {
  Injection i("change");
  i.strings_ = {{"catalog", std::move(catalog)}, {"guid", std::move(guid)}};
  i.fields_json_ = std::move(fields_json);
  return i;
}

Injection& Injection::HttpStatus(int status) {
  numbers_.emplace_back("status", status);
  return *this;
}

Injection& Injection::Skip(int n) {
  numbers_.emplace_back("skip", n);
  return *this;
}

Injection& Injection::On(std::string path, std::string operation) {
  strings_.emplace_back("path", std::move(path));
  strings_.emplace_back("operation", std::move(operation));
  return *this;
}

Injection& Injection::Times(int n) {
  numbers_.emplace_back("times", n);
  return *this;
}

// Strings come first, then numbers, then fields, whatever the call order. Example: Fault().On("",
// "x").Times(1) gives {"action":"fault","faultString":"Internal
// error","faultCode":"Server","path":"","operation":"x","times":1}.
std::string Injection::Json() const {
  std::string out = "{\"action\":" + Quoted(action_);
  for (const auto& [key, value] : strings_) out += "," + Quoted(key) + ":" + Quoted(value);
  for (const auto& [key, value] : numbers_) out += "," + Quoted(key) + ":" + std::to_string(value);
  // `fields_json_` is inserted verbatim; when it is empty, the key is left out.
  if (!fields_json_.empty()) out += ",\"fields\":" + fields_json_;
  return out + "}";
}

std::string ReceivedRequest::Header(std::string_view name) const {
  // Linear scan in arrival order, so a repeated header yields its first value.
  for (const auto& [n, v] : headers) {
    if (http::EqualsIgnoreCase(n, name)) return v;
  }
  return "";
}

Sandbox::Sandbox(SandboxConfig config) : config_(std::move(config)) {
  dataset_ = sandbox::InitialDataset(config_.seed);
  // Port 0 for both listeners lets the sandbox choose free ports, which it reports in its start
  // line.
  std::vector<std::string> args = {"--dir",      dir_.File("state"), "--port",     "0",
                                   "--control-port", "0",          "--login",    config_.login,
                                   "--password", config_.password,  "--api-key",  config_.api_key,
                                   "--seed",     std::to_string(config_.seed)};
  for (const auto& [catalog, size] : config_.sizes) {
    // The local dataset gets the same sizes, so Guid and dataset() agree with what is served.
    dataset_.of(CatalogNamed(catalog)).size = size;
    args.insert(args.end(), {"--size", catalog + "=" + std::to_string(size)});
  }
  process_ = std::make_unique<Process>(VESK_SANDBOX, args, dir_.path());
  // The first newline ends the start line. On a time-out or an early end, the throw destroys
  // `process_`, whose destructor kills the child.
  if (!process_->WaitForStdout("\n")) {
    throw std::runtime_error("vesk-sandbox did not start: " + process_->Stderr());
  }
  // The space in front lets the first key match " key=" too.
  const std::string line = " " + process_->Stdout();
  port_ = Port(Field(line, "https"));
  control_port_ = Port(Field(line, "control"));
  ca_file_ = Field(line, "ca");
  issuer_ = Field(line, "issuer");
  base_url_ = "https://127.0.0.1:" + std::to_string(port_);
}

Sandbox::~Sandbox() {
  // The exit status is ignored; Stop waits up to Wait's default limit.
  if (process_) Stop(SIGTERM);
}

int Sandbox::Stop(int signal) {
  process_->Signal(signal);
  // -1 covers both a time-out and a death by signal.
  const std::optional<int> status = process_->Wait();
  return status.value_or(-1);
}

std::string Sandbox::Guid(std::string_view catalog, uint64_t index) const {
  return sandbox::RecordGuid(dataset_, CatalogNamed(catalog), index);
}

std::string Sandbox::Control(std::string_view method, std::string_view path, std::string_view body) {
  // Each call opens a new connection to the control port.
  http::testing::Client client(control_port_);
  const std::string headers =
      "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (!client.Send(http::testing::RequestText(method, path, headers) + std::string(body))) {
    throw std::runtime_error("sandbox control: cannot send " + std::string(path));
  }
  const std::optional<http::testing::Reply> reply = client.Read();
  if (!reply) throw std::runtime_error("sandbox control: no answer to " + std::string(path));
  // Any status but 200 throws with the status and body, which fails the test.
  if (reply->status != 200) {
    throw std::runtime_error("sandbox control " + std::string(path) + ": " + std::to_string(reply->status) + " " +
                             reply->body);
  }
  return reply->body;
}

void Sandbox::Inject(const Injection& injection) { Control("POST", "/rules", injection.Json()); }

void Sandbox::ClearInjections() { Control("DELETE", "/rules"); }

NewVersion Sandbox::Change(std::string_view catalog, std::string_view guid, std::string_view fields_json) {
  // The answer must carry guid, uuid and updateDate, or ReadVersion throws.
  return ReadVersion(Control("POST", "/records/change",
                             "{\"catalog\":" + Quoted(catalog) + ",\"guid\":" + Quoted(guid) +
                                 ",\"fields\":" + std::string(fields_json) + "}"));
}

NewVersion Sandbox::Delete(std::string_view catalog, std::string_view guid) {
  return ReadVersion(
      Control("POST", "/records/delete", "{\"catalog\":" + Quoted(catalog) + ",\"guid\":" + Quoted(guid) + "}"));
}

void Sandbox::SetSize(std::string_view catalog, uint64_t records) {
  // Example: SetSize("units", 5) posts {"units":5}.
  Control("POST", "/sizes", "{" + Quoted(catalog) + ":" + std::to_string(records) + "}");
}

std::vector<ReceivedRequest> Sandbox::Requests() {
  std::vector<ReceivedRequest> out;
  // Each entry must be an object with string method, target and body, and headers as [name, value]
  // pairs; any other shape throws.
  const bj::value all = bj::parse(Control("GET", "/requests"));
  for (const bj::value& v : all.as_array()) {
    const bj::object& o = v.as_object();
    ReceivedRequest r{std::string(o.at("method").as_string()), std::string(o.at("target").as_string()), {},
                      std::string(o.at("body").as_string())};
    for (const bj::value& h : o.at("headers").as_array()) {
      r.headers.emplace_back(std::string(h.as_array().at(0).as_string()), std::string(h.as_array().at(1).as_string()));
    }
    out.push_back(std::move(r));
  }
  return out;
}

void Sandbox::ClearRequests() { Control("DELETE", "/requests"); }

std::vector<ReceivedRequest> Sandbox::RequestsFor(std::string_view operation) {
  // ":op>" matches prefixed opening and closing tags such as "<ws:op>" and "</ws:op>", but not an
  // unprefixed "<op>".
  const std::string element = ":" + std::string(operation) + ">";
  std::vector<ReceivedRequest> out;
  for (ReceivedRequest& r : Requests()) {
    if (r.body.find(element) != std::string::npos) out.push_back(std::move(r));
  }
  return out;
}

void Sandbox::PointSettingsHere() const {
  // The 1 overwrites any earlier value; this affects this process and the children it starts
  // afterwards.
  setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
  config::Params& s = config::Settings();
  // Only the ServiceURLs base of the settings is replaced, with URLs built on `base_url_`; the
  // other settings keep their values.
  static_cast<config::ServiceURLs&>(s) = config::ServiceURLs::On(base_url_);
  s.AuthLogin = config_.login;
  s.AuthPassword = config_.password;
}

void Sandbox::Reset() { Control("POST", "/reset"); }

void Sandbox::SetInProcessPolls(int n) {
  Control("POST", "/applications/settings", "{\"inProcessPolls\":" + std::to_string(n) + "}");
}

void Sandbox::SetTotals(uint64_t documents, uint64_t stock_entries, std::string_view enterprise) {
  std::string body = "{\"documents\":" + std::to_string(documents) + ",\"stockEntries\":" + std::to_string(stock_entries);
  // An empty enterprise leaves the key out, so the totals apply to every enterprise.
  if (!enterprise.empty()) body += ",\"enterprise\":" + Quoted(enterprise);
  Control("POST", "/applications/settings", body + "}");
}

void Sandbox::RejectNext(std::string_view operation, std::string_view code, std::string_view error, int times) {
  Control("POST", "/applications/reject",
          "{\"operation\":" + Quoted(operation) + ",\"code\":" + Quoted(code) + ",\"error\":" + Quoted(error) +
              ",\"times\":" + std::to_string(times) + "}");
}

void Sandbox::MiscountNext(std::string_view operation, int times) {
  Control("POST", "/applications/miscount",
          "{\"operation\":" + Quoted(operation) + ",\"times\":" + std::to_string(times) + "}");
}

Sandbox& SharedSandbox(const SandboxConfig& config) {
  // Never destroyed before the program's end; each stops at exit.
  static std::vector<std::unique_ptr<Sandbox>> started;
  for (const std::unique_ptr<Sandbox>& s : started) {
    // The defaulted == compares every field, so configurations that differ anywhere get separate
    // sandboxes.
    if (s->config() == config) return *s;
  }
  // Held by unique_ptr, so returned references stay valid when the vector grows.
  return *started.emplace_back(std::make_unique<Sandbox>(config));
}

uint64_t Sandbox::ApplicationsSubmitted() {
  // The count must be a number that fits uint64_t, or the conversion throws.
  return bj::parse(Control("GET", "/applications")).as_object().at("applications").to_number<uint64_t>();
}

}  // namespace vesk::testing
