// A record of any catalog made an entry for the engine, and taken back out
// of one: the record-typed side of the codec (catalog/codec.h).
#pragma once

#include <any>
#include <vector>

#include "base/error.h"
#include "catalog/codec.h"
#include "json/json.h"

namespace vesk::catalog {

// The records share the GUID, Active and Last fields of the common head;
// an entry of the head alone has no JSON form.
template <class R>
Entry HeadOf(const R& record) {
  return Entry{.guid = record.GUID, .active = record.Active, .last = record.Last, .json = {}, .unencodable = {}};
}

template <class R>
Entry Encode(const R& record) {
  Entry e = HeadOf(record);
  e.unencodable = json::Marshal(record, e.json);
  return e;
}

template <class R>
std::vector<Entry> EncodeAll(const std::vector<R>& records) {
  std::vector<Entry> entries;
  entries.reserve(records.size());
  for (const R& r : records) entries.push_back(Encode(r));
  return entries;
}

// The record a Single holds; R is the record type of its catalog.
template <class R>
Result<R> RecordOf(Result<Single> single) {
  if (!single.ok()) return single.error();
  return std::any_cast<R>(std::move(single->record));
}

}  // namespace vesk::catalog
