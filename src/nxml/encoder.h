// The writing algorithm over type-erased values: one engine for both modes.
// Prefixed mode writes the element tree of a record by its "nxml"
// annotations, times in the RFC 3339 form with fraction. Plain mode writes it
// by its XML names, times in the service form, announcing each time value
// written with the line "Marshaller of time" on the notice stream.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "base/error.h"
#include "nxml/describe.h"
#include "nxml/name.h"
#include "nxml/printer.h"
#include "nxml/typeinfo.h"

namespace vesk::nxml::detail {

struct EncodeOptions {
  Mode mode = Mode::kPrefixed;
  std::string_view prefix;
  std::string_view indent;
  const Name* root = nullptr;        // the top element's name, overriding every other
  std::ostream* notices = nullptr;   // required in plain mode
};

// v points at an object of the type t describes. On an error no text is returned.
Result<std::string> Encode(const TypeInfo& t, const void* v, const EncodeOptions& options);

}  // namespace vesk::nxml::detail
