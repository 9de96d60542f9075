// The annotation grammar of one field: "[namespace ]name[,flag...]", the name
// part optionally a chain "outer>inner>name". Names are kept verbatim,
// prefix and colon included ("vd:volume").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vesk::nxml::detail {

enum Flag : uint16_t {
  kElement = 1 << 0,
  kAttr = 1 << 1,
  kCData = 1 << 2,
  kCharData = 1 << 3,
  kInnerXML = 1 << 4,
  kComment = 1 << 5,
  kAny = 1 << 6,  // known, but changes nothing when writing
  kOmitEmpty = 1 << 7,
};
// Exactly one mode bit is set in a parsed annotation.
inline constexpr uint16_t kModeMask = kElement | kAttr | kCData | kCharData | kInnerXML | kComment;

struct Annotation {
  bool skip = false;  // the annotation "-": the field is not written
  std::string_view xmlns;
  // Empty when the annotation gives no name; the caller then names the field
  // after its type's XMLName or after the field itself.
  std::string_view name;
  std::vector<std::string_view> parents;  // outermost first
  uint16_t flags = kElement;
};

// What the parse needs to know of the field, for defaults and error texts.
struct FieldRef {
  std::string_view field;      // the field's own name
  std::string_view owner;      // the full name of the record type declaring it
  bool is_xmlname = false;     // the record's XMLName entry
};

Result<Annotation> ParseAnnotation(std::string_view text, const FieldRef& ref);

}  // namespace vesk::nxml::detail
