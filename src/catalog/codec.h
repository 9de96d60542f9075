// What the catalog engine needs of a record type, and nothing more: a record
// travels through the engine as an Entry (its key, its two change flags and
// its JSON form), and the few steps that must know the record type (reading
// it from an answer, a stored value or a request body) are the Codec's.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vesk::http {
struct Request;
}  // namespace vesk::http

namespace vesk::catalog {

// A record as the engine stores it: the JSON form is made once, when the
// record is read, and stored and answered as it is.
struct Entry {
  std::string guid;
  bool active = false;
  bool last = false;
  std::string json;
  Error unencodable;  // why `json` is empty; reported where the entry is stored
};

// One record for a caller: its entry, and the record itself (the catalog's
// record type) for callers that hold records rather than their JSON form.
struct Single {
  Entry entry;
  std::any record;
};

// A list element of an answer: its paging attributes and its records.
struct EntryPage {
  int64_t total = 0;
  int64_t count = 0;
  int64_t offset = 0;
  std::vector<Entry> entries;
};

// The two list elements a list answer may hold: the full list's and the
// changes list's (neither, for a SOAP fault).
struct ListPages {
  EntryPage list;
  EntryPage changes;
};

struct Codec {
  // The list elements of a full-list or changes-list answer; the error is
  // the XML decoder's.
  Result<ListPages> (*list_answer)(std::string_view body);
  // The record of a by-GUID answer; its GUID is empty when the answer holds
  // none. The error is the XML decoder's.
  Result<Single> (*guid_answer)(std::string_view body);
  // A stored value; the error is the JSON reader's.
  Result<Single> (*stored)(std::string_view value);
  // A request body read by its content type; the error is the reader's.
  Result<Entry> (*body)(const http::Request& req);
};

}  // namespace vesk::catalog
