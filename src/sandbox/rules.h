// Misbehaviour injected through the control interface: rules that make the
// next matching requests fail in a chosen way instead of being answered.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::sandbox {

enum class Action {
  kFault,   // a SOAP fault with status 500
  kStatus,  // the given status with the given body
  kHtml,    // an HTML error page, as a proxy in front of the service sends
  kDelay,   // the normal answer, after a pause
  kStall,   // read the request, answer nothing, close after a while (or when the client does)
};

std::optional<Action> ActionByName(std::string_view name);

struct Rule {
  // Empty matches every path or operation.
  std::string path;
  std::string operation;
  Action action = Action::kFault;
  int status = 0;             // kStatus, kHtml (0: 503 for the page)
  std::string body;           // kStatus
  std::string content_type;   // kStatus (empty: text/plain)
  std::string fault_code;     // kFault ("Server" when empty)
  std::string fault_string;   // kFault
  int64_t milliseconds = 0;   // kDelay
  int64_t seconds = 0;        // kStall: how long before closing
  int64_t times = -1;         // how many requests it applies to; -1 for all
};

// How the normal answer to one request is bent: what every matching
// shaping rule ("cap", "lie", "timeForm") asked for, merged. Empty: the
// answer as the service means it.
struct Shaping {
  std::optional<uint64_t> cap;                  // at most this many records per list page
  std::optional<int64_t> total, count, offset;  // written in place of the list's true attributes
  std::optional<uint64_t> records;              // records put on a lying page (0: none)
  std::string time_form;                        // "" the service form; "Z", "fraction", "offset", "zfraction"
};

// Thread-safe.
class Rules {
 public:
  void Add(Rule r);
  void Clear();
  // The first rule matching the request, used up by one; nullopt when none matches.
  std::optional<Rule> Take(std::string_view path, std::string_view operation);

 private:
  std::mutex mu_;
  std::vector<Rule> rules_;  // in the order added
};

}  // namespace vesk::sandbox
