// The table of the six catalogs: each one's names and the codec of its
// record type. This is the one place where the record types meet the XML
// decoder and the request binder.
#include "catalog/traits.h"

#include <utility>

#include "catalog/answers.h"
#include "catalog/record.h"
#include "rest/bind.h"
#include "xml/decode.h"

namespace vesk::catalog {
namespace {

// A changes page stores only the last version of an active record, so only
// those are encoded; the others keep their head (GUID, Active, Last) alone.
template <class C>
EntryPage Entries(Page<C>& page, bool changes) {
  EntryPage out{.total = page.Total, .count = page.Count, .offset = page.Offset, .entries = {}};
  if (!page.Items) return out;
  if (!changes) {
    out.entries = EncodeAll(*page.Items);
    return out;
  }
  out.entries.reserve(page.Items->size());
  for (const auto& r : *page.Items) {
    out.entries.push_back(r.Last && r.Active ? Encode(r) : HeadOf(r));
  }
  return out;
}

// The codec of catalog C: its record type read from each source and made an
// entry at once.
template <class C>
struct CodecOf {
  using T = typename C::Record;

  static Result<ListPages> ListAnswerOf(std::string_view body) {
    ListAnswer<C> answer;
    if (Error err = xml::DecodeEnvelope(body, answer)) return err;
    return ListPages{.list = Entries(answer.List, false), .changes = Entries(answer.Changes, true)};
  }

  static Single Made(T record) {
    Entry entry = Encode(record);
    return Single{.entry = std::move(entry), .record = std::move(record)};
  }

  static Result<Single> GUIDAnswerOf(std::string_view body) {
    GUIDAnswer<C> answer;
    if (Error err = xml::DecodeEnvelope(body, answer)) return err;
    return Made(std::move(answer.Record));
  }

  static Result<Single> Stored(std::string_view value) {
    T record{};
    if (Error err = json::Unmarshal(value, record)) return err;
    return Made(std::move(record));
  }

  static Result<Entry> Body(const http::Request& req) {
    T record{};
    if (Error err = rest::Bind(req, record)) return err;
    return Encode(record);
  }

  static constexpr Codec codec{.list_answer = &ListAnswerOf,
                               .guid_answer = &GUIDAnswerOf,
                               .stored = &Stored,
                               .body = &Body};
};

template <class C>
const Traits kTraits{.names = C::names, .codec = CodecOf<C>::codec};

}  // namespace

const Traits& EnterpriseCatalog::traits = kTraits<EnterpriseCatalog>;
const Traits& BusinessEntityCatalog::traits = kTraits<BusinessEntityCatalog>;
const Traits& CountryCatalog::traits = kTraits<CountryCatalog>;
const Traits& UnitCatalog::traits = kTraits<UnitCatalog>;
const Traits& RegionCatalog::traits = kTraits<RegionCatalog>;
const Traits& PurposeCatalog::traits = kTraits<PurposeCatalog>;

}  // namespace vesk::catalog
