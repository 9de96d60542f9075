// The application management service: submitApplicationRequest takes an
// application in (its API key checked), receiveApplicationResultRequest
// answers "IN_PROCESS" as often as the desk planned and then the result of
// the data's kind.
#include <algorithm>
#include <charconv>
#include <vector>

#include "sandbox/answers.h"
#include "sandbox/document_xml.h"
#include "sandbox/documents.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"
#include "sandbox/pages.h"
#include "sandbox/protocol.h"

namespace vesk::sandbox {
namespace {

constexpr std::string_view kData = "application>data";

// The answer's opening up to the application element's receipt time.
std::string Opening(std::string_view response, std::string_view id, std::string_view status,
                    const models::VeskTime& received, TimeForm times) {
  std::string out = ApplicationAnswerStart();
  XmlOut w(out, times);
  w.Open("apldef:" + std::string(response));
  w.Open("apl:application");
  w.Element("apl:applicationId", id);
  w.Element("apl:status", status);
  w.Time("apl:rcvDate", received);
  return out;
}

void Closing(std::string_view response, std::string& out) {
  out.append("</apl:application></apldef:").append(response).append(">");
  AppendApplicationAnswerEnd(out);
}

Error CheckApiKey(const Call& call) {
  if (call.request.Text("apiKey").value_or("") != call.api_key) return Error::New("APLM0001: wrong API key");
  return Error();
}

// The record an acceptance or a discrepancy resolution names, read at
// submission with its enterprise (and the volume counted): a document the
// sandbox did not make for that enterprise, or one already accepted, and a
// stock entry it does not list, get the application rejected. A request
// that names no record is left alone.
std::optional<Rejection> ReadChange(const Call& call, const std::string& data, Submitted& s) {
  const Dataset& d = *call.data;
  const auto text = [&](std::string_view path) { return call.request.Text(data + ">" + std::string(path)).value_or(""); };
  const bool acceptance = s.kind == kProcessIncomingKind;
  s.enterprise = std::string(text(acceptance ? "delivery>consignee>enterprise>guid" : "enterprise>guid"));
  const std::optional<uint64_t> enterprise = FindRecord(d, Catalog::kEnterprises, s.enterprise);
  const Totals totals = call.desk.TotalsOf(s.enterprise);
  const std::string entry_path = "stockDiscrepancy>resultingList>stockEntry>";
  const std::string_view named =
      text(acceptance ? "delivery>accompanyingForms>vetCertificate>uuid" : entry_path + "uuid");
  if (named.empty()) return std::nullopt;
  if (acceptance) {
    const std::optional<uint64_t> doc = FindDocument(d, named);
    if (!doc || !enterprise || PlaceOfRecord(*doc).enterprise != *enterprise ||
        PlaceOfRecord(*doc).n >= totals.documents) {
      return Rejection{"APLM0010", "ВСД не найден среди входящих предприятия"};
    }
    if (call.desk.Accepted(*doc)) return Rejection{"APLM0011", "ВСД уже погашен"};
    s.record = *doc;
    return std::nullopt;
  }
  const std::optional<uint64_t> entry = FindStockEntry(d, named);
  if (!entry || !enterprise || PlaceOfRecord(*entry).enterprise != *enterprise ||
      PlaceOfRecord(*entry).n >= totals.stock_entries || call.desk.Counted(*entry) == 0.0f) {
    return Rejection{"APLM0010", "запись журнала не найдена на предприятии"};
  }
  const std::string_view volume = text(entry_path + "batch>volume");
  const auto [end, ec] = std::from_chars(volume.data(), volume.data() + volume.size(), s.volume);
  if (volume.empty() || ec != std::errc() || end != volume.data() + volume.size() || !(s.volume >= 0)) {
    return Rejection{"APLM0002", "неверный объём: " + std::string(volume)};
  }
  s.record = *entry;
  return std::nullopt;
}

SoapReply Submit(const Call& call) {
  if (Error err = CheckApiKey(call)) return FaultReply("Client", err.Text());
  const std::optional<std::string_view> kind = call.request.FirstChild(kData);
  if (!kind || !IsApplicationKind(*kind)) {
    return FaultReply("Client", "application data: no operation the service handles");
  }
  const std::string data = std::string(kData) + ">" + std::string(*kind);
  Submitted s;
  s.kind = std::string(*kind);
  s.enterprise = std::string(call.request.Text(data + ">enterpriseGuid").value_or(""));
  if (s.kind == kProcessIncomingKind || s.kind == kResolveDiscrepancyKind) s.rejection = ReadChange(call, data, s);
  Result<ListOptions> o = ReadListOptions(call.request, data);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  s.count = o->count;
  s.offset = o->offset;
  s.received = ServiceTime(models::VeskTime::Now().Unix());
  const models::VeskTime received = s.received;
  const std::string id = call.desk.Submit(call.data->seed, std::move(s));
  const std::string response = wire::ResponseOf(wire::kSubmitRequest);
  std::string out = Opening(response, id, "ACCEPTED", received, TimesOf(call.shaping));
  Closing(response, out);
  return SoapReply{200, std::move(out)};
}

// The records an enterprise's list still holds: of the `made` records
// numbered 0.., those not `gone` (ascending numbers).
class Listed {
 public:
  Listed(uint64_t made, std::vector<uint64_t> gone) : made_(made), gone_(std::move(gone)) {
    std::erase_if(gone_, [&](uint64_t n) { return n >= made_; });
  }
  uint64_t size() const { return made_ - gone_.size(); }
  // The number of the k-th record listed (k < size()).
  uint64_t At(uint64_t k) const {
    uint64_t n = k;
    for (uint64_t g : gone_) {
      if (g > n) break;
      ++n;
    }
    return n;
  }

 private:
  uint64_t made_;
  std::vector<uint64_t> gone_;
};

// A page of an enterprise's list, the list element `list` holding the
// listed records from the offset on, each written by write(n) with n its
// number among the records made.
template <class Write>
void WriteListPage(XmlOut& w, const Call& call, const Submitted& s, const Listed& listed, std::string_view list,
                   const Write& write) {
  const PagePlan plan = PlanPage(listed.size(), s.offset, s.count, call.shaping, s.wrong_count ? 1 : 0);
  WritePage(w, list, plan, [&](uint64_t k) { write(listed.At(k)); });
}

// Stock entry n of an enterprise as it stands: its volume as last counted.
models::StockEntry CurrentStockEntry(const Dataset& d, uint64_t enterprise, uint64_t n, const Changes& changes) {
  models::StockEntry e = MakeStockEntry(d, enterprise, n);
  if (auto counted = changes.counted.find(n); counted != changes.counted.end()) e.Batch.Volume = counted->second;
  return e;
}

// The result element's content for a completed application.
void WriteCompletedResult(XmlOut& w, const Call& call, const Submitted& s) {
  const Dataset& d = *call.data;
  const std::optional<uint64_t> enterprise = FindRecord(d, Catalog::kEnterprises, s.enterprise);
  const Totals totals = call.desk.TotalsOf(s.enterprise);
  const Changes changes = enterprise ? call.desk.ChangesOf(*enterprise) : Changes{};
  const std::string vet_document = "vd:" + std::string(wire::kVetDocument);
  const std::string stock_entry = "vd:" + std::string(wire::kStockEntry);
  const std::string stock_entry_list = "vd:" + std::string(wire::kStockEntryList);
  const std::string response = "vesk:" + wire::ResponseOf(s.kind);
  w.Open(response);
  if (s.kind == kVetDocumentListKind) {
    const Listed listed(enterprise ? std::min(totals.documents, kMaxRecordsPerEnterprise) : 0, changes.accepted);
    WriteListPage(w, call, s, listed, "vd:" + std::string(wire::kVetDocumentList),
                  [&](uint64_t n) { WriteVetDocument(w, vet_document, MakeVetDocument(d, *enterprise, n)); });
  } else if (s.kind == kStockEntryListKind) {
    const Listed listed(enterprise ? std::min(totals.stock_entries, kMaxRecordsPerEnterprise) : 0, changes.emptied);
    WriteListPage(w, call, s, listed, stock_entry_list, [&](uint64_t n) {
      WriteStockEntry(w, stock_entry, CurrentStockEntry(d, *enterprise, n, changes));
    });
  } else if (s.kind == kResolveDiscrepancyKind) {
    // The entry as resolved; at volume 0 the client removes it.
    const uint64_t resolved = s.record ? 1 : 0;
    WritePage(w, stock_entry_list, PlanPage(resolved, 0, resolved, call.shaping), [&](uint64_t) {
      const RecordPlace entry = PlaceOfRecord(*s.record);
      WriteStockEntry(w, stock_entry, CurrentStockEntry(d, entry.enterprise, entry.n, changes));
    });
  }
  w.Close(response);
}

SoapReply Receive(const Call& call) {
  if (Error err = CheckApiKey(call)) return FaultReply("Client", err.Text());
  const std::string id(call.request.Text("applicationId").value_or(""));
  const std::optional<Submitted> s = call.desk.Poll(id);
  if (!s) return FaultReply("Client", "APLM0012: no application " + id);
  const std::string response = wire::ResponseOf(wire::kReceiveRequest);
  const TimeForm times = TimesOf(call.shaping);
  if (s->in_process_left > 0) {
    std::string out = Opening(response, id, "IN_PROCESS", s->received, times);
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  if (s->rejection) {
    std::string out = Opening(response, id, "REJECTED", s->received, times);
    XmlOut w(out, times);
    w.Open("apl:errors", {{"code", s->rejection->code}});
    w.Element("apl:error", {{"code", s->rejection->code}}, s->rejection->text);
    w.Close("apl:errors");
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  call.desk.Complete(*s);
  std::string out = Opening(response, id, "COMPLETED", s->received, times);
  XmlOut w(out, times);
  w.Open("apl:result");
  WriteCompletedResult(w, call, *s);
  w.Close("apl:result");
  Closing(response, out);
  return SoapReply{200, std::move(out)};
}

}  // namespace

void AddApplicationOperations(Operations& ops) {
  ops.Add(wire::kApplicationService, wire::kSubmitRequest, Submit);
  ops.Add(wire::kApplicationService, wire::kReceiveRequest, Receive);
}

}  // namespace vesk::sandbox
