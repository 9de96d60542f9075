/*
 * Keeps the applications submitted to the sandbox under one mutex, decides their scripted outcomes
 * as they arrive, and hands them back poll by poll. Submit uses up one planned rejection and one
 * planned miscount for the kind and stamps the current IN_PROCESS count. It then files the
 * application under an id built from the seed and a running counter. Poll returns a copy and
 * counts its polls down. Complete records accepted documents and counted stock entries in ordered
 * containers, so ChangesOf can read one enterprise's records as a single id range. Reset returns
 * every member to its starting value.
 */
#include "sandbox/desk.h"

#include "sandbox/documents.h"
#include "sandbox/identity.h"
#include "sandbox/ids.h"

namespace vesk::sandbox {

// Only these four operation elements are answered as applications; any other kind gives false.
bool IsApplicationKind(std::string_view kind) {
  return kind == kVetDocumentListKind || kind == kStockEntryListKind || kind == kProcessIncomingKind ||
         kind == kResolveDiscrepancyKind;
}

// Each plan for a kind falls by one per submission. For example, RejectNext(kind, 2, why) rejects
// the next two submissions of that kind, and the third goes through. The in-process count is
// copied here, so later calls to SetInProcessPolls leave this application unchanged.
std::string Desk::Submit(uint64_t seed, Submitted s) {
  std::lock_guard lock(mu_);
  s.in_process_left = in_process_polls_;
  if (auto r = rejections_.find(s.kind); r != rejections_.end() && r->second.times > 0) {
    --r->second.times;
    s.rejection = r->second.why;
  }
  if (auto m = miscounts_.find(s.kind); m != miscounts_.end() && m->second > 0) {
    --m->second;
    s.wrong_count = true;
  }
  std::string id = EncodeId(seed, IdParts{IdKind::kPlace, static_cast<uint8_t>(Place::kApplication), 0, taken_++});
  applications_.insert_or_assign(id, std::move(s));
  return id;
}

// Returns the state from before the decrement, which stops at zero. With one IN_PROCESS answer
// due, the first poll sees 1 and every later poll sees 0.
std::optional<Submitted> Desk::Poll(std::string_view id) {
  std::lock_guard lock(mu_);
  auto it = applications_.find(id);
  if (it == applications_.end()) return std::nullopt;
  Submitted now = it->second;
  if (it->second.in_process_left > 0) --it->second.in_process_left;
  return now;
}

void Desk::SetInProcessPolls(int n) {
  std::lock_guard lock(mu_);
  in_process_polls_ = n;
}

void Desk::SetTotals(std::optional<std::string> enterprise, std::optional<uint64_t> documents,
                     std::optional<uint64_t> stock_entries) {
  std::lock_guard lock(mu_);
  // A new per-enterprise entry starts as a copy of the global totals. Setting only documents for
  // one GUID therefore keeps its stock_entries at the global value of that moment, and later
  // global changes no longer reach that GUID.
  Totals& t = enterprise ? totals_of_.try_emplace(*enterprise, totals_).first->second : totals_;
  if (documents) t.documents = *documents;
  if (stock_entries) t.stock_entries = *stock_entries;
}

Totals Desk::TotalsOf(const std::string& enterprise) const {
  std::lock_guard lock(mu_);
  auto it = totals_of_.find(enterprise);
  // An enterprise with no totals of its own takes the global ones.
  return it == totals_of_.end() ? totals_ : it->second;
}

void Desk::RejectNext(std::string kind, int times, Rejection why) {
  std::lock_guard lock(mu_);
  // Replaces any earlier plan for the kind; a times of zero or less plans nothing, since Submit
  // checks for times above zero.
  rejections_[std::move(kind)] = Planned{times, std::move(why)};
}

void Desk::MiscountNext(std::string kind, int times) {
  std::lock_guard lock(mu_);
  miscounts_[std::move(kind)] = times;
}

void Desk::Complete(const Submitted& s) {
  // A request naming no record is answered but changes nothing here. Repeating an acceptance
  // leaves the set as it is, and a repeated resolution keeps the last volume.
  if (!s.record) return;
  std::lock_guard lock(mu_);
  if (s.kind == kProcessIncomingKind) accepted_.insert(*s.record);
  if (s.kind == kResolveDiscrepancyKind) counted_.insert_or_assign(*s.record, s.volume);
}

bool Desk::Accepted(uint64_t document) const {
  std::lock_guard lock(mu_);
  return accepted_.contains(document);
}

std::optional<float> Desk::Counted(uint64_t entry) const {
  std::lock_guard lock(mu_);
  auto it = counted_.find(entry);
  return it == counted_.end() ? std::nullopt : std::optional<float>(it->second);
}

Changes Desk::ChangesOf(uint64_t enterprise) const {
  std::lock_guard lock(mu_);
  // The code takes an enterprise's record ids to run from RecordId(enterprise, 0) up to, but not
  // including, RecordId(enterprise + 1, 0). lower_bound plus this end bound therefore visits just
  // that enterprise, in id order.
  const uint64_t first = RecordId(enterprise, 0), end = RecordId(enterprise + 1, 0);
  Changes c;
  for (auto it = accepted_.lower_bound(first); it != accepted_.end() && *it < end; ++it) {
    c.accepted.push_back(PlaceOfRecord(*it).n);
  }
  for (auto it = counted_.lower_bound(first); it != counted_.end() && it->first < end; ++it) {
    const uint64_t n = PlaceOfRecord(it->first).n;
    c.counted.emplace(n, it->second);
    // Only a volume of exactly zero counts as emptied.
    if (it->second == 0) c.emptied.push_back(n);
  }
  return c;
}

std::string Desk::StatusJson() const {
  std::lock_guard lock(mu_);
  // Reports the global totals, not per-enterprise ones. applications is the number taken since the
  // last reset, not the number still held.
  return "{\"inProcessPolls\":" + std::to_string(in_process_polls_) +
         ",\"documents\":" + std::to_string(totals_.documents) +
         ",\"stockEntries\":" + std::to_string(totals_.stock_entries) + ",\"applications\":" + std::to_string(taken_) +
         "}";
}

void Desk::Reset() {
  std::lock_guard lock(mu_);
  taken_ = 0;
  applications_.clear();
  // Back to one IN_PROCESS answer, the member's initial value.
  in_process_polls_ = 1;
  totals_ = Totals();
  totals_of_.clear();
  rejections_.clear();
  miscounts_.clear();
  accepted_.clear();
  counted_.clear();
}

}  // namespace vesk::sandbox
