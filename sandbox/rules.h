// Misbehaviour injected through the control interface: rules that make the
// next matching requests fail in a chosen way, bend their normal answers,
// or change records before they are answered.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sandbox/edits.h"

namespace vesk::sandbox {

enum class Action {
  // Transport rules: at most one decides how a request is answered.
  kFault,    // a SOAP fault, HTTP 500 unless a status is given
  kStatus,   // the given status with the given body
  kHtml,     // an HTML error page, as a proxy in front of the service sends
  kDelay,    // the normal answer, after a pause
  kStall,    // read the request, answer nothing, close after a while (or when the client does)
  kEndless,  // a 200 answer whose body never ends
  kTrickle,  // the normal answer, one byte at a time
  kCut,      // the status line of a 200 answer, then the connection closed
  kQuote,    // a SOAP fault quoting the whole request body
  // Shaping rules: every matching one bends the normal answer.
  kCap,
  kLie,
  kTimeForm,
  // Every matching one changes a record before the request is answered.
  kChange,
};

std::optional<Action> ActionByName(std::string_view name);
// The names ActionByName knows, for messages.
std::string ActionNames();

struct Rule {
  // Empty matches every path or operation.
  std::string path;
  std::string operation;
  Action action = Action::kFault;
  int status = 0;             // kFault, kQuote (0: 500), kStatus, kHtml (0: 503 for the page)
  std::string body;           // kStatus
  std::string content_type;   // kStatus (empty: text/plain)
  std::string fault_code;     // kFault ("Server" when empty)
  std::string fault_string;   // kFault
  int64_t milliseconds = 0;   // kDelay: the pause; kTrickle: between two bytes
  int64_t seconds = 0;        // kStall: how long before closing
  int64_t announced = 0;      // kEndless: the Content-Length sent (0: chunked)
  std::optional<int64_t> records;               // kCap: the most per page; kLie: on the page
  std::optional<int64_t> total, count, offset;  // kLie
  std::string time_form;      // kTimeForm
  RecordEdit edit;            // kChange
  int64_t skip = 0;           // matching requests let through before it applies
  int64_t times = -1;         // how many requests it applies to; -1 for all
};

// The lexical forms of xsd:dateTime a "timeForm" rule names, besides the
// service's own: "…T07:00:00Z", "…T10:00:00.1234567+03:00", another zone
// ("…T04:30:00-02:30"), "…T07:00:00.5Z".
inline constexpr std::array<std::string_view, 4> kTimeForms = {"Z", "fraction", "offset", "zfraction"};

// How the normal answer to one request is bent: what every matching
// shaping rule ("cap", "lie", "timeForm") asked for, merged. Empty: the
// answer as the service means it.
struct Shaping {
  std::optional<uint64_t> cap;                  // at most this many records per list page
  std::optional<int64_t> total, count, offset;  // written in place of the list's true attributes
  std::optional<uint64_t> records;              // records put on a lying page (0: none)
  std::string time_form;                        // "" the service form; "Z", "fraction", "offset", "zfraction"
};

// Whether a shaping bends list pages (pages.h writes them).
inline bool Bends(const Shaping& s) { return s.cap || s.total || s.count || s.offset || s.records; }

// What the rules make of one request.
struct Taken {
  std::optional<Rule> transport;  // the first matching transport rule
  Shaping shaping;
  std::vector<RecordEdit> edits;  // of the matching change rules, in the order added
};

// Thread-safe.
class Rules {
 public:
  void Add(Rule r);
  void Clear();
  // Every rule matching the request that is not skipping it is used up by
  // one, except transport rules after the first, which stay as they are.
  // Shaping rules merge in the order added: the smallest cap holds, and a
  // later rule's lying attributes or time form replace an earlier one's.
  Taken Take(std::string_view path, std::string_view operation);

 private:
  std::mutex mu_;
  std::vector<Rule> rules_;  // in the order added
};

}  // namespace vesk::sandbox
