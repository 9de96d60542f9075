// The reference-data operations: the catalogs' full lists, changes lists and
// single records, and the enterprises of a business entity.
#include <algorithm>

#include "sandbox/answers.h"
#include "sandbox/generate.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"

namespace vesk::sandbox {
namespace {

// The request name doubles as the response element's base and as the operation registered at the
// enterprise service path below.
constexpr std::string_view kActivityLocationRequest = "getActivityLocationListRequest";
constexpr std::string_view kActivityLocationList = "activityLocationList";

// A page of `count` records at `offset`, numbered 0..total-1, the n'th made
// by record(n), bent as `shaping` asks.
template <class T, class Make>
SoapReply Page(std::string_view request, std::string_view list_element, uint64_t count, uint64_t offset,
               uint64_t total, const Make& record, const Shaping& shaping = {}) {
  // The page holds the records numbered offset up to b.end, so the reserve and the loop below both
  // count b.end - offset records.
  const PageBounds b = Bound(count, offset, total, shaping);
  PageOf<T> page;
  // Items is made present even when the loop adds no record, so an empty page carries an empty
  // list rather than none.
  page.Items.emplace();
  page.Items->reserve(b.end - offset);
  for (uint64_t n = offset; n < b.end; ++n) page.Items->push_back(record(n));
  // The count written is the number of records actually made, which can be fewer than the
  // requested count at the end of the list.
  WriteAttributes(page, total, page.Items->size(), offset, shaping);
  // An envelope that cannot be written is the sandbox's own failure, so it is answered as a Server
  // fault rather than a Client one.
  Result<std::string> answer = Envelope(ResponseElement(request), page, list_element);
  if (!answer.ok()) return FaultReply("Server", answer.error().Text());
  return SoapReply{200, std::move(*answer)};
}

// The requested page of a catalog's list, taken from the pages made ahead
// or made now; then the list's next page is made ahead. record(data, n)
// makes the n'th entry; `params` names the list's parameters besides paging.
template <class T, class Record>
SoapReply ListPage(const Call& call, std::string_view request, std::string_view params, const ListOptions& o,
                   uint64_t total, Record record) {
  // Everything is captured by value because a copy of this lambda is handed to Prepare and may run
  // after this call has returned.
  auto make = [data = call.data, request, count = o.count, total, record](uint64_t offset) {
    return Page<T>(request, ListElement(TraitsOf<T>::type::names), count, offset, total,
                   [&](uint64_t n) { return record(*data, n); });
  };
  // A bent page is made for this request alone: the pages made ahead are the straight ones.
  if (Bends(call.shaping)) {
    // A shaped page bypasses the made-ahead store entirely: it is neither taken from it nor
    // prepared into it.
    return Page<T>(request, ListElement(TraitsOf<T>::type::names), o.count, o.offset, total,
                   [&](uint64_t n) { return record(*call.data, n); }, call.shaping);
  }
  // The key holds the dataset, operation, extra parameters, page size and offset, so pages for
  // another dataset, begin date or page size never answer this request.
  PageKey key{call.data, std::string(request), std::string(params), o.count, o.offset};
  // Take hands back the page prepared under this key, or makes it now when none was prepared.
  SoapReply answer = call.ahead.Take(key, [&] { return make(o.offset); });
  // Example: offset 0, count 100, total 300 prepares the page at 100; offset 200 gives next 300,
  // which is not below 300, so nothing is prepared.
  if (const uint64_t next = o.offset + o.count; next < total) {
    key.offset = next;
    call.ahead.Prepare(std::move(key), [make, next] { return make(next); });
  }
  return answer;
}

template <class T>
SoapReply FullList(const Call& call) {
  // The catalog is fixed by the record type, so each instantiation serves one catalog.
  constexpr Catalog c = CatalogOf<T>::value;
  Result<ListOptions> o = ReadListOptions(call.request);
  // Bad paging parameters are the caller's error, hence a Client fault.
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  // A full list has no parameters besides paging, so its key's params are empty and its total is
  // the catalog's size.
  return ListPage<T>(call, TraitsOf<T>::type::names.list_operation, "", *o, call.data->size(c),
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
    // The parse error is prefixed with the element's path so the fault names the field.
    if (!parsed.ok()) return FaultReply("Client", "updateDateInterval: beginDate: " + parsed.error().Text());
    since = *parsed;
  }
  // The changes list fixes which record version each position 0..size-1 stands for, counting only
  // changes after since.
  const ChangesList changes(*call.data, c, since);
  // The begin date's raw text becomes the key's params, so two spellings of the same instant are
  // kept as separate pages.
  return ListPage<T>(call, TraitsOf<T>::type::names.changes_operation, begin.value_or(""), *o, changes.size(),
                     [changes](const Dataset& d, uint64_t n) {
                       const ChangesList::Entry e = changes.At(n);
                       // Entry n names a record index and a step in its history; MakeRecord builds
                       // that version of the record.
                       return MakeRecord<T>(d, e.index, History(d, c, e.index), e.step);
                     });
}

template <class T>
SoapReply ByGuid(const Call& call) {
  constexpr Catalog c = CatalogOf<T>::value;
  const std::string response = ResponseElement(TraitsOf<T>::type::names.guid_operation);
  // A request without a guid element is looked up as an empty guid.
  const std::optional<uint64_t> index = FindRecord(*call.data, c, call.request.Text("guid").value_or(""));
  // An unknown record is not a fault: the answer is the response element with no record in it.
  if (!index) return SoapReply{200, EmptyEnvelope(response)};
  Result<std::string> answer = Envelope(response, CurrentRecord<T>(*call.data, *index), RecordElement<T>());
  if (!answer.ok()) return FaultReply("Server", answer.error().Text());
  return SoapReply{200, std::move(*answer)};
}

SoapReply ActivityLocations(const Call& call) {
  Result<ListOptions> o = ReadListOptions(call.request);
  if (!o.ok()) return FaultReply("Client", o.error().Text());
  const std::optional<uint64_t> entity =
      FindRecord(*call.data, Catalog::kBusinessEntities, call.request.Text("businessEntity>guid").value_or(""));
  // An unknown business entity owns nothing.
  const OwnedEnterprises owned =
      entity ? EnterprisesOf(*call.data, *entity, o->offset, o->count) : OwnedEnterprises{};
  // EnterprisesOf is given the offset and count, so owned.page holds only this page's enterprise
  // indexes, while owned.total is the entity's full count.
  return Page<models::Enterprise>(kActivityLocationRequest, kActivityLocationList, o->count, o->offset, owned.total,
                                  [&](uint64_t n) {
                                    // n runs from the offset, so it is shifted back to index the
                                    // page; example: offset 50, n 52 reads page[2].
                                    return CurrentRecord<models::Enterprise>(*call.data, owned.page[n - o->offset]);
                                  },
                                  call.shaping);
}

}  // namespace

void AddReferenceOperations(Operations& ops) {
  // Each catalog gets three operations at its own service path: the full list, the changes list
  // and the lookup by GUID.
  for (Catalog c : kCatalogs) {
    const catalog::Names& names = *Info(c).names;
    const std::string path = ServicePath(names.url);
    // WithRecordType calls the lambda with the record type of c, so the function templates are
    // instantiated once per catalog type.
    WithRecordType(c, [&]<class T>(meta::Tag<T>) {
      ops.Add(path, names.list_operation, &FullList<T>);
      ops.Add(path, names.changes_operation, &ChangesListOp<T>);
      ops.Add(path, names.guid_operation, &ByGuid<T>);
    });
  }
  // Activity locations are not a catalog, so this operation is registered apart, at the enterprise
  // service path.
  ops.Add(ServicePath(&config::ServiceURLs::URL_EnterpriseService), kActivityLocationRequest, &ActivityLocations);
}

}  // namespace vesk::sandbox
