// The application management service: submitApplicationRequest takes an
// application in (its API key checked), receiveApplicationResultRequest
// answers "IN_PROCESS" as often as the desk planned and then the result of
// the data's kind.
#include <algorithm>

#include "config/deployment.h"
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

constexpr std::string_view kData = "application>data";

const std::string& Head() {
  static const std::string head = [] {
    std::string s =
        R"(<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/")";
    for (auto [prefix, path] :
         {std::pair{"apldef", "/schema/cdm/application/ws-definitions"}, std::pair{"apl", "/schema/cdm/application"},
          std::pair{"bs", "/schema/cdm/base"}, std::pair{"dt", "/schema/cdm/dictionary/v2"},
          std::pair{"vesk", "/schema/cdm/vesk/g2b/applications/v2"},
          std::pair{"vd", "/schema/cdm/vesk/vet-document/v2"}}) {
      s.append(" xmlns:").append(prefix).append("=\"").append(config::SchemaURI(path)).append("\"");
    }
    return s + "><soap:Body>";
  }();
  return head;
}

std::string_view DocumentPrefix(std::string_view local) { return local == "uuid" || local == "guid" ? "bs:" : "vd:"; }

// The application element's opening: id, status and receipt time.
std::string Opening(std::string_view response, std::string_view id, std::string_view status,
                    const models::VeskTime& received) {
  std::string out = Head();
  out.append("<apldef:").append(response).append("><apl:application><apl:applicationId>").append(nxml::Escaped(id));
  out.append("</apl:applicationId><apl:status>").append(status).append("</apl:status><apl:rcvDate>");
  return out.append(received.String()).append("</apl:rcvDate>");
}

void Closing(std::string_view response, std::string& out) {
  out.append("</apl:application></apldef:").append(response).append("></soap:Body></soap:Envelope>");
}

Error CheckApiKey(const Call& call) {
  if (call.request.Text("apiKey").value_or("") != call.api_key) return Error::New("APLM0001: wrong API key");
  return Error();
}

models::VeskTime Now() {
  const models::VeskTime now = models::VeskTime::Now();
  return models::VeskTime::FromUnix(now.Unix(), 0, kZoneOffset);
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
  Result<ListOptions> o = ReadListOptions(call.request, data);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  s.count = o->count;
  s.offset = o->offset;
  s.received = Now();
  const models::VeskTime received = s.received;
  const std::string id = call.desk.Submit(call.data->seed, std::move(s));
  std::string out = Opening("submitApplicationResponse", id, "ACCEPTED", received);
  Closing("submitApplicationResponse", out);
  return SoapReply{200, std::move(out)};
}

// A page of an enterprise's list: records offset.. of total, made by make(n).
template <class List, class Make>
Result<std::string> ListPage(const Submitted& s, uint64_t total, std::string_view element, Make make,
                             std::string start) {
  List list;
  list.Total = static_cast<int32_t>(total);
  list.Offset = static_cast<int32_t>(s.offset);
  const uint64_t end = s.offset < total ? s.offset + std::min(total - s.offset, s.count) : s.offset;
  auto& items = [&]() -> auto& {
    if constexpr (requires { list.VetDocuments; }) {
      return list.VetDocuments.emplace();
    } else {
      return list.StockEntries.emplace();
    }
  }
  ();
  items.reserve(end - s.offset);
  for (uint64_t n = s.offset; n < end; ++n) items.push_back(make(n));
  list.Count = static_cast<int32_t>(items.size()) + (s.wrong_count ? 1 : 0);
  return nxml::MarshalServiceXML(list, element, &DocumentPrefix, std::move(start));
}

// The result element's content for a completed application.
Result<std::string> CompletedResult(const Call& call, const Submitted& s, std::string out) {
  const Dataset& d = *call.data;
  const std::optional<uint64_t> enterprise = FindRecord(d, Catalog::kEnterprises, s.enterprise);
  const Totals totals = call.desk.TotalsOf(s.enterprise);
  if (s.kind == kVetDocumentListKind) {
    out.append("<vesk:getVetDocumentListResponse>");
    Result<std::string> page = ListPage<models::VetDocumentList>(
        s, enterprise ? std::min(totals.documents, kMaxRecordsPerEnterprise) : 0, "vetDocumentList",
        [&](uint64_t n) { return MakeVetDocument(d, *enterprise, n); }, std::move(out));
    if (page.ok()) page->append("</vesk:getVetDocumentListResponse>");
    return page;
  }
  if (s.kind == kStockEntryListKind) {
    out.append("<vesk:getStockEntryListResponse>");
    Result<std::string> page = ListPage<models::StockEntryList>(
        s, enterprise ? std::min(totals.stock_entries, kMaxRecordsPerEnterprise) : 0, "stockEntryList",
        [&](uint64_t n) { return MakeStockEntry(d, *enterprise, n); }, std::move(out));
    if (page.ok()) page->append("</vesk:getStockEntryListResponse>");
    return page;
  }
  if (s.kind == kResolveDiscrepancyKind) {
    return out.append(
        "<vesk:resolveDiscrepancyResponse><vd:stockEntryList total=\"0\" count=\"0\" offset=\"0\"/>"
        "</vesk:resolveDiscrepancyResponse>");
  }
  return out.append("<vesk:processIncomingConsignmentResponse/>");
}

SoapReply Receive(const Call& call) {
  if (Error err = CheckApiKey(call)) return FaultReply("Client", err.Text());
  const std::string id(call.request.Text("applicationId").value_or(""));
  const std::optional<Submitted> s = call.desk.Poll(id);
  if (!s) return FaultReply("Client", "APLM0012: no application " + id);
  constexpr std::string_view response = "receiveApplicationResultResponse";
  if (s->in_process_left > 0) {
    std::string out = Opening(response, id, "IN_PROCESS", s->received);
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  if (s->rejection) {
    std::string out = Opening(response, id, "REJECTED", s->received);
    const std::string code = nxml::Escaped(s->rejection->code);
    out.append("<apl:errors code=\"").append(code).append("\"><apl:error code=\"").append(code).append("\">");
    out.append(nxml::Escaped(s->rejection->text)).append("</apl:error></apl:errors>");
    Closing(response, out);
    return SoapReply{200, std::move(out)};
  }
  Result<std::string> out = CompletedResult(call, *s, Opening(response, id, "COMPLETED", s->received) + "<apl:result>");
  if (!out.ok()) return FaultReply("Server", out.error().Text());
  out->append("</apl:result>");
  Closing(response, *out);
  return SoapReply{200, std::move(*out)};
}

}  // namespace

void AddApplicationOperations(Operations& ops) {
  const std::string path = ServicePath(&config::ServiceURLs::URL_ApplicationService);
  ops.Add(path, "submitApplicationRequest", Submit);
  ops.Add(path, "receiveApplicationResultRequest", Receive);
}

}  // namespace vesk::sandbox
