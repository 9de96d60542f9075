// The type-independent half of decoding: one parse of the body into a tree,
// then a walk over it guided by a Schema, filling the record through its
// slots. Only the elements some field names are visited.
#pragma once

#include <string_view>

#include "base/error.h"
#include "xml/schema.h"

namespace vesk::xml::detail {

// Fills record (of the type schema was built for) from the body's root
// element. A non-empty root_name must be the root's local name. Stops at the
// first value that cannot be read.
Error DecodeDocument(std::string_view body, std::string_view root_name, const Schema& schema, void* record);

}  // namespace vesk::xml::detail
