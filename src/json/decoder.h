// The reader's machinery below the templates: a streaming parse whose events
// are handed to type-erased slots. decode.h supplies one Ops table per C++
// type; this part holds the parse, the nesting and the error texts, compiled
// once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::json::detail {

struct Ops;

// A place that the next JSON value goes to. name is the field name it was
// reached by, empty for list elements, map entries and the root.
struct Slot {
  void* p = nullptr;
  const Ops* ops = nullptr;
  std::string_view name;
};

// What a value of one C++ type does with each kind of JSON value. A null
// entry means the kind is not accepted there. Failures other than the kind
// are either Mismatch() (the value does not fit the type) or an error whose
// text says why (appended to the message).
struct Ops {
  std::string (*type_name)();
  std::string_view record_name;  // a named record: where field paths start
  Error (*string)(void* p, std::string_view s);
  Error (*number)(void* p, std::string_view text);
  void (*boolean)(void* p, bool b);
  void (*null)(void* p);
  // An object: returns the slot whose ops take its keys (a record or map).
  Slot (*object)(void* p);
  // A key of the object at p: sets next to the slot of its value. hint is
  // kept per object for the record's field lookup.
  Error (*key)(void* p, std::string_view key, std::size_t& hint, Slot& next);
  // An array: returns the slot whose ops take its elements.
  Slot (*array)(void* p);
  Slot (*element)(void* p);  // appends a fresh element
};

// The value does not fit the type (range, fraction, ...).
const Error& Mismatch();

// Ops that accept any value and keep nothing: the values of unknown keys.
const Ops& SkipOps();

// Equal when ASCII letters are compared regardless of case.
bool EqualFoldASCII(std::string_view a, std::string_view b);

// Parses text as one JSON value into root; whitespace may surround it.
Error Decode(std::string_view text, Slot root);

}  // namespace vesk::json::detail
