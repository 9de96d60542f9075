// The JSON form of the service's records: one byte form for REST bodies and
// for every stored value.
//
// Written: a record is an object with every field under its declared name,
// in declaration order, embedded records' fields flattened at their place;
// absent lists and maps are null, empty ones [] and {}; map keys ascend in
// byte order of their text; no whitespace.
//
// Read: keys match field names exactly, else ignoring ASCII letter case;
// unknown keys are skipped; a missing key or null leaves a field as it was,
// except that null makes a list, map or reference absent; a value of the
// wrong kind fails the whole read.
//
// Marshal and Unmarshal are compiled in the library for the types listed in
// json/types.h; for any other type include json/encode.h or json/decode.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "json/types.h"

namespace vesk::json {

// Appends the JSON form of v to out. Fails for a number that is not finite
// and a time whose year lies outside 0..9999; out is then left as it was.
template <class T>
Error Marshal(const T& v, std::string& out);

template <class T>
Result<std::string> Marshal(const T& v) {
  std::string out;
  Error e = Marshal(v, out);
  return Result<std::string>(std::move(out), std::move(e));
}

// Reads text into the existing value v. Texts read as valid UTF-8 (invalid
// bytes become U+FFFD). The error text says what was found, at which field
// and which type was expected; it is meant for REST clients. On failure v
// may be partly filled.
template <class T>
Error Unmarshal(std::string_view text, T& v);

// Appends compact JSON (as Marshal writes it, or stored as such) indented by
// two spaces: one member or element per line, ": " after keys, empty objects
// and arrays kept as {} and [].
void Indent(std::string_view compact, std::string& out);

#define VESK_JSON_EXTERN(T)                                       \
  extern template Error Marshal<T>(const T& v, std::string& out); \
  extern template Error Unmarshal<T>(std::string_view text, T & v);
VESK_JSON_TYPES(VESK_JSON_EXTERN)
#undef VESK_JSON_EXTERN

}  // namespace vesk::json
