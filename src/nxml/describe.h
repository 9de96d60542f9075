// The type description: for one record type and one writing mode, the
// ordered list of the fields that are written, each with how to reach it and
// how to write it, plus the record's own element name (XMLName).
//
// Descriptions are computed once per (type, mode) and kept for the life of
// the process in a table that is safe for concurrent readers and writers;
// of two tasks describing the same type at once, the first description
// stored is the one both use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "nxml/annotation.h"
#include "nxml/name.h"
#include "nxml/typeinfo.h"

namespace vesk::nxml::detail {

enum class Mode : uint8_t {
  kPrefixed,  // annotations "nxml"; the record's XMLName names its element
  kPlain,     // XML names "xml"; no record names its own element
};

struct FieldDesc {
  // Getters from the record to the value, one per step: more than one for a
  // field taken in from embedded records. The depth of a field is their count.
  std::vector<Getter> path;
  const TypeInfo* type = nullptr;
  std::string_view field;  // the declared field name, for error texts
  std::string_view tag;    // the annotation as written, for error texts
  Name name;
  std::vector<std::string_view> parents;  // outermost first
  uint16_t flags = kElement;

  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  uint16_t FieldMode() const { return flags & kModeMask; }
  const void* Value(const void* record) const {
    for (Getter g : path) record = g(record);
    return record;
  }
};

struct Description {
  std::vector<FieldDesc> fields;
  std::optional<Name> xmlname;  // the record's own element name, when described
};

// t must be of kind kRecord.
Result<const Description*> Describe(const TypeInfo& t, Mode mode);

}  // namespace vesk::nxml::detail
