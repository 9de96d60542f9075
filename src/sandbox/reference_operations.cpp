// The reference-data operations: the catalogs' full lists, changes lists and
// single records, and the enterprises of a business entity.
#include <algorithm>

#include "sandbox/answers.h"
#include "sandbox/demo.h"
#include "sandbox/generate.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"

namespace vesk::sandbox {
namespace {

constexpr std::string_view kActivityLocationRequest = "getActivityLocationListRequest";
constexpr std::string_view kActivityLocationList = "activityLocationList";

// A page of records at the requested offset, numbered 0..total-1, the n'th
// made by record(n).
template <class T, class Make>
SoapReply Page(std::string_view request, std::string_view list_element, const ListOptions& o, uint64_t total,
               Make record) {
  PageOf<T> page;
  page.Total = static_cast<int32_t>(total);
  page.Offset = static_cast<int32_t>(o.offset);
  const uint64_t end = o.offset < total ? o.offset + std::min(total - o.offset, o.count) : o.offset;
  page.Items.emplace();
  page.Items->reserve(end - o.offset);
  for (uint64_t n = o.offset; n < end; ++n) page.Items->push_back(record(n));
  page.Count = static_cast<int32_t>(page.Items->size());
  Result<std::string> answer = Envelope(ResponseElement(request), page, list_element);
  if (!answer.ok()) return FaultReply("Server", answer.error().Text());
  return SoapReply{200, std::move(*answer)};
}

template <class T>
SoapReply FullList(const Call& call) {
  const CatalogInfo& info = Info(CatalogOf<T>::value);
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  return Page<T>(info.list_request, info.list_element, *o, call.data.size(CatalogOf<T>::value),
                 [&](uint64_t index) { return CurrentRecord<T>(call.data, index); });
}

template <class T>
SoapReply ChangesListOp(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  models::VeskTime since;  // without a begin date, every change
  if (std::optional<std::string_view> begin = call.request.Text("updateDateInterval>beginDate")) {
    Result<models::VeskTime> parsed = models::VeskTime::ParseService(*begin);
    if (!parsed.ok()) return FaultReply("Client", "updateDateInterval: beginDate: " + parsed.error().Text());
    since = *parsed;
  }
  const ChangesList changes(call.data, c, since);
  return Page<T>(Info(c).changes_request, Info(c).list_element, *o, changes.size(), [&](uint64_t n) {
    const ChangesList::Entry e = changes.At(n);
    return MakeRecord<T>(call.data, e.index, History(call.data, c, e.index), e.step);
  });
}

template <class T>
SoapReply ByGuid(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  const std::string response = ResponseElement(Info(c).guid_request);
  const std::optional<uint64_t> index = FindRecord(call.data, c, call.request.Text("guid").value_or(""));
  if (!index) return SoapReply{200, EmptyEnvelope(response)};
  Result<std::string> answer = Envelope(response, CurrentRecord<T>(call.data, *index), RecordElement<T>());
  if (!answer.ok()) return FaultReply("Server", answer.error().Text());
  return SoapReply{200, std::move(*answer)};
}

SoapReply ActivityLocations(const Call& call) {
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  const std::optional<uint64_t> entity =
      FindRecord(call.data, Catalog::kBusinessEntities, call.request.Text("businessEntity>guid").value_or(""));
  // An unknown business entity owns nothing.
  const OwnedEnterprises owned =
      entity ? EnterprisesOf(call.data, *entity, o->offset, o->count) : OwnedEnterprises{};
  return Page<models::Enterprise>(kActivityLocationRequest, kActivityLocationList, *o, owned.total,
                                  [&](uint64_t n) {
                                    return CurrentRecord<models::Enterprise>(call.data, owned.page[n - o->offset]);
                                  });
}

}  // namespace

void AddReferenceOperations(Operations& ops) {
  for (Catalog c : kCatalogs) {
    const CatalogInfo& info = Info(c);
    const std::string path = ServicePath(info.url);
    WithRecordType(c, [&]<class T>(meta::Tag<T>) {
      ops.Add(path, info.list_request, &FullList<T>);
      ops.Add(path, info.changes_request, &ChangesListOp<T>);
      ops.Add(path, info.guid_request, &ByGuid<T>);
    });
  }
  ops.Add(ServicePath(&config::ServiceURLs::URL_EnterpriseService), kActivityLocationRequest, &ActivityLocations);
}

}  // namespace vesk::sandbox
