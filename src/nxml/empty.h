// Emptiness, as "omitempty" judges it: false, zero numbers (negative zero
// too, not NaN), texts, lists and maps without entries, the zero time at
// offset zero, and records whose fields are all empty (every field, whether
// it is written or not; a record without fields is empty). Anything else is
// never empty.
#pragma once

#include "nxml/typeinfo.h"

namespace vesk::nxml::detail {

bool IsEmpty(const TypeInfo& t, const void* v);

}  // namespace vesk::nxml::detail
