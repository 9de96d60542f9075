// The application management service: submitApplicationRequest takes an
// application in (its API key checked), receiveApplicationResultRequest
// answers "IN_PROCESS" as often as the desk planned and then the result of
// the data's kind.
#include <algorithm>
#include <charconv>
#include <vector>

#include "config/schemas.h"
#include "config/params.h"
#include "models/answers.h"
#include "nxml/escape.h"
#include "sandbox/answers.h"
#include "sandbox/documents.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"

namespace vesk::sandbox {
namespace {

// The data element of an application; its first child names the operation, and Submit reads every
// field under kData plus that child's name.
constexpr std::string_view kData = "application>data";

// Built once, on first use: the envelope start, with no soap:Header, that declares every prefix
// the application answers write (apldef, apl, bs, dt, vesk, vd).
const std::string& Head() {
  static const std::string head = [] {
    using config::SchemaURI, config::Xmlns;
    namespace schema = config::schema;
    return R"(<?xml version="1.0" encoding="UTF-8"?><soap:Envelope)" + Xmlns("soap", config::kSoapEnvelopeNamespace) +
           Xmlns("apldef", SchemaURI(schema::kApplicationService)) + Xmlns("apl", SchemaURI(schema::kApplication)) +
           Xmlns("bs", SchemaURI(schema::kBase)) + Xmlns("dt", SchemaURI(schema::kDictionary)) +
           Xmlns("vesk", SchemaURI(schema::kVeskApplications)) + Xmlns("vd", SchemaURI(schema::kVetDocument)) +
           "><soap:Body>";
  }();
  return head;
}

// Prefix chooser for documents and stock entries in results: only uuid and guid take the base
// schema's bs:, and every other element takes vd:.
std::string_view DocumentPrefix(std::string_view local) { return local == "uuid" || local == "guid" ? "bs:" : "vd:"; }

// The application element's opening: id, status and receipt time.
std::string Opening(std::string_view response, std::string_view id, std::string_view status,
                    const models::VeskTime& received) {
  // The id is escaped because Receive takes it from the request; status is always one of this
  // file's fixed words. The text stops after rcvDate, open for a result or errors before Closing.
  std::string out = Head();
  out.append("<apldef:").append(response).append("><apl:application><apl:applicationId>").append(nxml::Escaped(id));
  out.append("</apl:applicationId><apl:status>").append(status).append("</apl:status><apl:rcvDate>");
  return out.append(received.String()).append("</apl:rcvDate>");
}

// Must get the same response name that was passed to Opening, because it closes the elements
// Opening left open.
void Closing(std::string_view response, std::string& out) {
  out.append("</apl:application></apldef:").append(response).append("></soap:Body></soap:Envelope>");
}

Error CheckApiKey(const Call& call) {
  // The key is compared exactly; both operations turn a mismatch into a Client fault before
  // reading anything else.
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
  // A missing field reads as empty, so a request without the named uuid counts as naming no
  // record.
  const auto text = [&](std::string_view path) { return call.request.Text(data + ">" + std::string(path)).value_or(""); };
  const bool acceptance = s.kind == kProcessIncomingKind;
  // Replaces the enterpriseGuid that Submit read: an acceptance uses the consignee's enterprise,
  // and a discrepancy resolution uses the one under the data element.
  s.enterprise = std::string(text(acceptance ? "delivery>consignee>enterprise>guid" : "enterprise>guid"));
  const std::optional<uint64_t> enterprise = FindRecord(d, Catalog::kEnterprises, s.enterprise);
  // Records numbered at or past these totals have not been made yet for the enterprise, and are
  // treated as absent.
  const Totals totals = call.desk.TotalsOf(s.enterprise);
  const std::string entry_path = "stockDiscrepancy>resultingList>stockEntry>";
  const std::string_view named =
      text(acceptance ? "delivery>accompanyingForms>vetCertificate>uuid" : entry_path + "uuid");
  // With nothing named, s.record stays unset, so a resolution's result later lists no entry.
  if (named.empty()) return std::nullopt;
  if (acceptance) {
    const std::optional<uint64_t> doc = FindDocument(d, named);
    // A document passes only if it exists, belongs to the same enterprise and has a number below
    // the documents made; with totals.documents at 5, document 5 is rejected.
    if (!doc || !enterprise || PlaceOfRecord(*doc).enterprise != *enterprise ||
        PlaceOfRecord(*doc).n >= totals.documents) {
      return Rejection{"APLM0010", "ВСД не найден среди входящих предприятия"};
    }
    // Checked after ownership, so a document of another enterprise gets APLM0010 whether or not it
    // was accepted.
    if (call.desk.Accepted(*doc)) return Rejection{"APLM0011", "ВСД уже погашен"};
    s.record = *doc;
    return std::nullopt;
  }
  const std::optional<uint64_t> entry = FindStockEntry(d, named);
  // The same ownership test for stock entries; an entry whose count at the desk is 0 is also
  // treated as not listed.
  if (!entry || !enterprise || PlaceOfRecord(*entry).enterprise != *enterprise ||
      PlaceOfRecord(*entry).n >= totals.stock_entries || call.desk.Counted(*entry) == 0.0f) {
    return Rejection{"APLM0010", "запись журнала не найдена на предприятии"};
  }
  const std::string_view volume = text(entry_path + "batch>volume");
  // The whole text must parse: "12.5" passes, "12.5t" stops early and is rejected, and a negative
  // or NaN value fails the >= 0 test.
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
  // An unknown kind is a fault at submission, so no application is created for it.
  if (!kind || !IsApplicationKind(*kind)) {
    return FaultReply("Client", "application data: no operation the service handles");
  }
  const std::string data = std::string(kData) + ">" + std::string(*kind);
  Submitted s;
  s.kind = std::string(*kind);
  // The enterprise for list kinds; ReadChange overwrites it for the two change kinds.
  s.enterprise = std::string(call.request.Text(data + ">enterpriseGuid").value_or(""));
  // A rejection is stored, not returned: the submission is still accepted here, and Receive
  // reports it as REJECTED later.
  if (s.kind == kProcessIncomingKind || s.kind == kResolveDiscrepancyKind) s.rejection = ReadChange(call, data, s);
  // Paging options are read for every kind, and bad ones make a Client fault before the desk sees
  // anything.
  Result<ListOptions> o = ReadListOptions(call.request, data);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  s.count = o->count;
  s.offset = o->offset;
  s.received = ServiceTime(models::VeskTime::Now().Unix());
  // Copied before s is moved into the desk, because Opening needs the time afterwards.
  const models::VeskTime received = s.received;
  const std::string id = call.desk.Submit(call.data->seed, std::move(s));
  // A submission always answers ACCEPTED; outcomes come only through Receive.
  std::string out = Opening("submitApplicationResponse", id, "ACCEPTED", received);
  Closing("submitApplicationResponse", out);
  return SoapReply{200, std::move(out)};
}

// The records an enterprise's list still holds: of the `made` records
// numbered 0.., those not `gone` (ascending numbers).
class Listed {
 public:
  Listed(uint64_t made, std::vector<uint64_t> gone) : made_(made), gone_(std::move(gone)) {
    // Drops numbers at or past made, since such records were never listed; the rest must stay
    // ascending for At.
    std::erase_if(gone_, [&](uint64_t n) { return n >= made_; });
  }
  // With made 5 and gone {1,3}, the size is 3.
  uint64_t size() const { return made_ - gone_.size(); }
  // The number of the k-th record listed (k < size()).
  uint64_t At(uint64_t k) const {
    uint64_t n = k;
    // Steps past each gone number at or below the candidate: with gone {1,3} and k 2, n goes 2, 3,
    // 4, and records 0, 2 and 4 remain listed.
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

// A page of an enterprise's list: the listed records from the offset on,
// made by make(n).
template <class List, class Make>
Result<std::string> ListPage(const Submitted& s, const Listed& listed, std::string_view element, Make make,
                             const Shaping& shaping, std::string start) {
  const uint64_t total = listed.size();
  List list;
  // Bound clips the page to count, offset and total under the call's shaping; only its end is
  // used, and the page starts at s.offset.
  const uint64_t end = Bound(s.count, s.offset, total, shaping).end;
  // Engages whichever optional list the List type has, VetDocuments or StockEntries, even when no
  // record falls on the page.
  auto& items = [&]() -> auto& {
    if constexpr (requires { list.VetDocuments; }) {
      return list.VetDocuments.emplace();
    } else {
      return list.StockEntries.emplace();
    }
  }();
  items.reserve(end - s.offset);
  for (uint64_t k = s.offset; k < end; ++k) items.push_back(make(listed.At(k)));
  // The reported count is one more than the items written when the submission was flagged
  // wrong_count.
  WriteAttributes(list, total, items.size() + (s.wrong_count ? 1 : 0), s.offset, shaping);
  // Marshals after the text already in start, so the page is written in place and not copied.
  return nxml::MarshalServiceXML(list, element, &DocumentPrefix, std::move(start));
}

// Stock entry n of an enterprise as it stands: its volume as last counted.
models::StockEntry CurrentStockEntry(const Dataset& d, uint64_t enterprise, uint64_t n, const Changes& changes) {
  models::StockEntry e = MakeStockEntry(d, enterprise, n);
  // The volume is overridden only when the desk recorded a count for n; otherwise the generated
  // volume stands.
  if (auto counted = changes.counted.find(n); counted != changes.counted.end()) e.Batch.Volume = counted->second;
  return e;
}

// The result element's content for a completed application.
Result<std::string> CompletedResult(const Call& call, const Submitted& s, std::string out) {
  const Dataset& d = *call.data;
  const std::optional<uint64_t> enterprise = FindRecord(d, Catalog::kEnterprises, s.enterprise);
  const Totals totals = call.desk.TotalsOf(s.enterprise);
  // For an unknown enterprise, both lists below are built from 0 records, so the page is empty.
  const Changes changes = enterprise ? call.desk.ChangesOf(*enterprise) : Changes{};
  if (s.kind == kVetDocumentListKind) {
    out.append("<vesk:getVetDocumentListResponse>");
    // Lists at most kMaxRecordsPerEnterprise documents, and accepted ones drop out of the list.
    const Listed listed(enterprise ? std::min(totals.documents, kMaxRecordsPerEnterprise) : 0, changes.accepted);
    Result<std::string> page = ListPage<models::VetDocumentList>(
        s, listed, "vetDocumentList", [&](uint64_t n) { return MakeVetDocument(d, *enterprise, n); }, call.shaping,
        std::move(out));
    if (page.ok()) page->append("</vesk:getVetDocumentListResponse>");
    return page;
  }
  if (s.kind == kStockEntryListKind) {
    out.append("<vesk:getStockEntryListResponse>");
    // Stock entries the desk marked emptied drop out of the list the same way.
    const Listed listed(enterprise ? std::min(totals.stock_entries, kMaxRecordsPerEnterprise) : 0, changes.emptied);
    Result<std::string> page = ListPage<models::StockEntryList>(
        s, listed, "stockEntryList", [&](uint64_t n) { return CurrentStockEntry(d, *enterprise, n, changes); },
        call.shaping, std::move(out));
    if (page.ok()) page->append("</vesk:getStockEntryListResponse>");
    return page;
  }
  if (s.kind == kResolveDiscrepancyKind) {
    // The entry as resolved; at volume 0 the client removes it.
    out.append("<vesk:resolveDiscrepancyResponse>");
    models::StockEntryList list;
    std::vector<models::StockEntry>& entries = list.StockEntries.emplace();
    if (s.record) {
      const RecordPlace entry = PlaceOfRecord(*s.record);
      entries.push_back(CurrentStockEntry(d, entry.enterprise, entry.n, changes));
    }
    list.Total = list.Count = static_cast<int32_t>(entries.size());
    Result<std::string> result = nxml::MarshalServiceXML(list, "stockEntryList", &DocumentPrefix, std::move(out));
    if (result.ok()) result->append("</vesk:resolveDiscrepancyResponse>");
    return result;
  }
  // Every other kind, an incoming acceptance among them, gets an empty response element.
  return out.append("<vesk:processIncomingConsignmentResponse/>");
}

SoapReply Receive(const Call& call) {
  if (Error err = CheckApiKey(call)) return FaultReply("Client", err.Text());
  const std::string id(call.request.Text("applicationId").value_or(""));
  const std::optional<Submitted> s = call.desk.Poll(id);
  if (!s) return FaultReply("Client", "APLM0012: no application " + id);
  constexpr std::string_view response = "receiveApplicationResultResponse";
  // While the desk still plans IN_PROCESS answers, only the opening is sent.
  if (s->in_process_left > 0) {
    std::string out = Opening(response, id, "IN_PROCESS", s->received);
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  if (s->rejection) {
    std::string out = Opening(response, id, "REJECTED", s->received);
    const std::string code = nxml::Escaped(s->rejection->code);
    // The same escaped code goes on both errors and error; the text is escaped as well.
    out.append("<apl:errors code=\"").append(code).append("\"><apl:error code=\"").append(code).append("\">");
    out.append(nxml::Escaped(s->rejection->text)).append("</apl:error></apl:errors>");
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  // Complete runs before the result is built, so CompletedResult reads the desk's totals and
  // changes after it.
  call.desk.Complete(*s);
  Result<std::string> out = CompletedResult(call, *s, Opening(response, id, "COMPLETED", s->received) + "<apl:result>");
  // A marshalling failure becomes a Server fault, though Complete has already run.
  if (!out.ok()) return FaultReply("Server", out.error().Text());
  out->append("</apl:result>");
  Closing(response, *out);
  return SoapReply{200, std::move(*out)};
}

}  // namespace

void AddApplicationOperations(Operations& ops) {
  // Both operations are added under the application service's configured path.
  const std::string path = ServicePath(&config::ServiceURLs::URL_ApplicationService);
  ops.Add(path, "submitApplicationRequest", Submit);
  ops.Add(path, "receiveApplicationResultRequest", Receive);
}

}  // namespace vesk::sandbox
