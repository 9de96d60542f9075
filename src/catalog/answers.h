// The records of the remote service's answers to the catalog requests, read
// from XML only. The six members differ only in their traits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/traits.h"
#include "models/blocks.h"
#include "models/meta.h"

namespace vesk::catalog {

// One page of a list: the paging attributes of the list element and its records.
template <class C>
struct Page : models::TotalCountOffset {
  std::optional<std::vector<typename C::Record>> Items;
};
template <class C>
constexpr auto describe(meta::Tag<Page<C>>) {
  using P = Page<C>;
  return meta::record<P>("Page", meta::embed<P, models::TotalCountOffset>("TotalCountOffset"),
                         meta::field(C::names.plural, &P::Items, C::names.entries));
}

using EnterprisesList = Page<EnterpriseCatalog>;
using BusinessEntitiesList = Page<BusinessEntityCatalog>;
using CountriesList = Page<CountryCatalog>;
using UnitsList = Page<UnitCatalog>;
using RegionsList = Page<RegionCatalog>;
using PurposesList = Page<PurposeCatalog>;

// The answer to a full-list or changes-list request: it holds the one list
// element or the other (or neither, for a SOAP fault).
template <class C>
struct ListAnswer {
  Page<C> List;
  Page<C> Changes;
};
template <class C>
constexpr auto describe(meta::Tag<ListAnswer<C>>) {
  using A = ListAnswer<C>;
  return meta::record<A>("ListAnswer", meta::field("List", &A::List, C::names.list_path),
                         meta::field("Changes", &A::Changes, C::names.changes_path));
}

// The answer to a by-GUID request; the record's GUID stays empty when the
// answer holds none.
template <class C>
struct GUIDAnswer {
  typename C::Record Record;
};
template <class C>
constexpr auto describe(meta::Tag<GUIDAnswer<C>>) {
  using A = GUIDAnswer<C>;
  return meta::record<A>("GUIDAnswer", meta::field("Record", &A::Record, C::names.guid_path));
}

}  // namespace vesk::catalog
