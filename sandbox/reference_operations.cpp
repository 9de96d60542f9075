// The reference-data operations: the catalogs' full lists, changes lists and
// single records, and the enterprises of a business entity.
#include <algorithm>

#include "sandbox/answers.h"
#include "sandbox/catalog_xml.h"
#include "sandbox/generate.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"
#include "sandbox/pages.h"
#include "sandbox/protocol.h"

namespace vesk::sandbox {
namespace {

// Writes record r of a list: in its own element, or inside a wrapper
// element when the catalog puts one around each record.
template <class T>
void WriteListed(XmlOut& w, const wire::CatalogWire& names, const T& r) {
  const std::string element = "dt:" + std::string(names.record);
  if (names.record_wrapper.empty()) return WriteRecord(w, element, r);
  const std::string wrapper = "dt:" + std::string(names.record_wrapper);
  w.Open(wrapper);
  WriteRecord(w, element, r);
  w.Close(wrapper);
}

// The answer `response` holding the list element `list` with the page at
// `offset` of `total` records, the n'th made by record(n).
template <class T, class Make>
SoapReply Page(const Shaping& shaping, std::string_view response, std::string_view list, uint64_t count,
               uint64_t offset, uint64_t total, const Make& record) {
  constexpr Catalog c = CatalogOf<T>::value;
  std::string out = RegistryAnswerStart(response);
  XmlOut w(out, TimesOf(shaping));
  WritePage(w, "dt:" + std::string(list), PlanPage(total, offset, count, shaping),
            [&](uint64_t n) { WriteListed(w, wire::WireOf(c), record(n)); });
  AppendRegistryAnswerEnd(response, out);
  return SoapReply{200, std::move(out)};
}

// The requested page of a catalog's list, taken from the pages made ahead
// or made now; then the list's next page is made ahead. record(data, n)
// makes the n'th entry; `params` names the list's parameters besides paging.
// A shaped answer is made for its request alone: it neither comes from the
// pages made ahead nor leaves one there.
template <class T, class Record>
SoapReply ListPage(const Call& call, std::string_view request, std::string_view params, const ListOptions& o,
                   uint64_t total, Record record) {
  constexpr Catalog c = CatalogOf<T>::value;
  const std::string response = wire::ResponseOf(request);
  auto make = [data = call.data, response, count = o.count, total, record](const Shaping& shaping,
                                                                            uint64_t offset) {
    return Page<T>(shaping, response, wire::WireOf(c).list, count, offset, total,
                   [&](uint64_t n) { return record(*data, n); });
  };
  if (Bends(call.shaping) || TimesOf(call.shaping) != TimeForm::kService) return make(call.shaping, o.offset);
  static const Shaping kStraight;
  PageKey key{call.data, std::string(request), std::string(params), o.count, o.offset};
  SoapReply answer = call.ahead.Take(key, [&] { return make(kStraight, o.offset); });
  if (const uint64_t next = o.offset + o.count; next < total) {
    key.offset = next;
    call.ahead.Prepare(std::move(key), [make, next] { return make(kStraight, next); });
  }
  return answer;
}

template <class T>
SoapReply FullList(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  return ListPage<T>(call, wire::WireOf(c).list_request, "", *o, call.data->size(c),
                     [](const Dataset& d, uint64_t index) { return CurrentRecord<T>(d, index); });
}

template <class T>
SoapReply ChangesListOp(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  models::VeskTime since;  // without a begin date, every change
  const std::optional<std::string_view> begin = call.request.Text("updateDateInterval>beginDate");
  if (begin) {
    Result<models::VeskTime> parsed = models::VeskTime::ParseService(*begin);
    if (!parsed.ok()) return FaultReply("Client", "updateDateInterval: beginDate: " + parsed.error().Text());
    since = *parsed;
  }
  const ChangesList changes(*call.data, c, since);
  return ListPage<T>(call, wire::WireOf(c).changes_request, begin.value_or(""), *o, changes.size(),
                     [changes](const Dataset& d, uint64_t n) {
                       const ChangesList::Entry e = changes.At(n);
                       return MakeRecord<T>(d, e.index, History(d, c, e.index), e.step);
                     });
}

template <class T>
SoapReply ByGuid(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  const std::string response = wire::ResponseOf(wire::WireOf(c).guid_request);
  const std::optional<uint64_t> index = FindRecord(*call.data, c, call.request.Text("guid").value_or(""));
  if (!index) return SoapReply{200, EmptyRegistryAnswer(response)};
  std::string out = RegistryAnswerStart(response);
  XmlOut w(out, TimesOf(call.shaping));
  WriteRecord(w, "dt:" + std::string(wire::WireOf(c).record), CurrentRecord<T>(*call.data, *index));
  AppendRegistryAnswerEnd(response, out);
  return SoapReply{200, std::move(out)};
}

SoapReply ActivityLocations(const Call& call) {
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  const std::optional<uint64_t> entity =
      FindRecord(*call.data, Catalog::kBusinessEntities, call.request.Text("businessEntity>guid").value_or(""));
  // An unknown business entity owns nothing. As many are looked up as the
  // page may hold: those asked for, or those a shaping puts on it.
  const uint64_t wanted = std::max(o->count, call.shaping.records.value_or(0));
  const OwnedEnterprises owned =
      entity ? EnterprisesOf(*call.data, *entity, o->offset, wanted) : OwnedEnterprises{};
  return Page<models::Enterprise>(call.shaping, wire::ResponseOf(wire::kActivityLocationRequest),
                                  wire::kActivityLocationList, o->count, o->offset, owned.total, [&](uint64_t n) {
                                    return CurrentRecord<models::Enterprise>(*call.data, owned.page[n - o->offset]);
                                  });
}

}  // namespace

void AddReferenceOperations(Operations& ops) {
  for (Catalog c : kCatalogs) {
    const wire::CatalogWire& names = wire::WireOf(c);
    WithRecordType(c, [&]<class T>(meta::Tag<T>) {
      ops.Add(names.service, names.list_request, &FullList<T>);
      ops.Add(names.service, names.changes_request, &ChangesListOp<T>);
      ops.Add(names.service, names.guid_request, &ByGuid<T>);
    });
  }
  ops.Add(wire::kEnterpriseService, wire::kActivityLocationRequest, &ActivityLocations);
}

}  // namespace vesk::sandbox
