// The application desk: the applications submitted to the sandbox, each
// waiting for its result, and the settings that steer their outcomes. The
// result of an application is made when it is asked for, from what the
// submission asked (its kind, enterprise and page) and the dataset then in
// force; the desk keeps only those few values, and what the completed ones
// changed in the records (documents accepted, stock entries counted), a small
// overlay that later lists show.
//
// Outcomes are decided at submission: the number of "IN_PROCESS" answers
// before the result, and whether the application of its kind is rejected or
// its list page carries a wrong count (for the next `times` applications of
// the kind, as set through the control interface).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "models/veskTime.h"

namespace vesk::sandbox {

// The data's operation elements the desk answers.
inline constexpr std::string_view kVetDocumentListKind = "getVetDocumentListRequest";
inline constexpr std::string_view kStockEntryListKind = "getStockEntryListRequest";
inline constexpr std::string_view kProcessIncomingKind = "processIncomingConsignmentRequest";
inline constexpr std::string_view kResolveDiscrepancyKind = "resolveDiscrepancyRequest";
bool IsApplicationKind(std::string_view kind);

struct Rejection {
  std::string code;
  std::string text;
};

struct Submitted {
  std::string kind;        // the operation element of the data
  std::string enterprise;  // the GUID the data names
  uint64_t count = 0;      // list paging, as asked
  uint64_t offset = 0;
  models::VeskTime received;
  int in_process_left = 0;
  std::optional<Rejection> rejection;
  bool wrong_count = false;
  // An acceptance: the document accepted; a discrepancy resolution: the
  // stock entry and the volume counted (ids as RecordId gives them). None
  // when the request names none: it is answered and changes nothing.
  std::optional<uint64_t> record;
  float volume = 0;
};

// What completed applications changed in an enterprise's generated records,
// by record number: the documents accepted, which leave its incoming lists
// (their status is no longer the CONFIRMED those lists ask for), and the
// stock entries counted anew, of which those counted 0 leave its stock lists.
struct Changes {
  std::vector<uint64_t> accepted;  // ascending
  std::map<uint64_t, float> counted;
  std::vector<uint64_t> emptied;   // ascending: the entries counted 0
};

// Records an enterprise's lists hold.
struct Totals {
  uint64_t documents = 250;
  uint64_t stock_entries = 120;
};

// Thread-safe.
class Desk {
 public:
  // Takes the application in, deciding its outcome; answers its id, made
  // from the seed and the number of applications taken so far.
  std::string Submit(uint64_t seed, Submitted s);
  // The application with one poll counted: in_process_left tells how many
  // "IN_PROCESS" answers were still due before this one. Nullopt for an id
  // the desk does not hold.
  std::optional<Submitted> Poll(std::string_view id);

  void SetInProcessPolls(int n);
  // For every enterprise, or for one GUID; absent values stay.
  void SetTotals(std::optional<std::string> enterprise, std::optional<uint64_t> documents,
                 std::optional<uint64_t> stock_entries);
  Totals TotalsOf(const std::string& enterprise) const;
  // The next `times` applications of `kind` are rejected, or answered with a
  // page whose count attribute is one more than its records.
  void RejectNext(std::string kind, int times, Rejection why);
  void MiscountNext(std::string kind, int times);

  // Applies a completed application to the records: an acceptance accepts
  // its document, a discrepancy resolution sets its entry's volume. Done
  // again it changes nothing more.
  void Complete(const Submitted& s);
  bool Accepted(uint64_t document) const;
  // The volume a stock entry was counted to, if it was.
  std::optional<float> Counted(uint64_t entry) const;
  Changes ChangesOf(uint64_t enterprise) const;

  // The control interface's view: {"inProcessPolls":1,"documents":250,"stockEntries":120,"applications":3}
  std::string StatusJson() const;
  void Reset();

 private:
  struct Planned {
    int times = 0;
    Rejection why;
  };

  mutable std::mutex mu_;
  uint64_t taken_ = 0;
  std::map<std::string, Submitted, std::less<>> applications_;
  int in_process_polls_ = 1;
  Totals totals_;
  std::map<std::string, Totals, std::less<>> totals_of_;
  std::map<std::string, Planned, std::less<>> rejections_;
  std::map<std::string, int, std::less<>> miscounts_;
  std::set<uint64_t> accepted_;         // document ids
  std::map<uint64_t, float> counted_;  // stock entry ids
};

}  // namespace vesk::sandbox
