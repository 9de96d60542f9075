// Fills described records from XML, matching element and attribute names by
// their local names (prefixes and namespaces are ignored).
//
// Each field is reached by its XML name: a path "a>b" of elements below the
// record's own element, an attribute ("name,attr") or the element's own text
// (",chardata"); a field without an XML name by an element spelled like the
// field. A list gains one element per matching element and stays absent
// when none matches; any other field matched several times is filled again
// by each (texts: the last wins; records: merged field by field). Elements
// no field names are skipped; absent ones leave their fields untouched.
//
// A value that cannot be read fails the whole decoding; the record may then
// be partly filled and is to be discarded. Decodings may run concurrently.
#pragma once

#include <string_view>

#include "base/error.h"
#include "models/meta.h"
#include "xml/schema.h"
#include "xml/walk.h"

namespace vesk::xml {

// The body must be XML whose root element's local name is "Envelope"; the
// fields of T are reached from the root's children ("Body>...").
template <meta::Described T>
Error DecodeEnvelope(std::string_view body, T& out) {
  return detail::DecodeDocument(body, "Envelope", SchemaOf<T>(), &out);
}

// Decodes the root element itself, whatever its name, into T.
template <meta::Described T>
Error DecodeElement(std::string_view body, T& out) {
  return detail::DecodeDocument(body, {}, SchemaOf<T>(), &out);
}

}  // namespace vesk::xml
