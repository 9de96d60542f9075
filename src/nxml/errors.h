// Every error text the writer reports, in one place. Field names, type names
// and annotations are filled in as given; an annotation (and any other value
// shown quoted) is put in double quotes with backslash escapes.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::nxml::detail {

// The text in double quotes: backslash, double quote and control characters
// escaped (\n, \t, \x1b, \u0085 ...), a byte that is not valid UTF-8 as \xNN,
// every other character as it is, or with `ascii` every character past
// ASCII as \uNNNN or \UNNNNNNNN.
std::string Quote(std::string_view text, bool ascii = false);

Error ErrInvalidTag(std::string_view field, std::string_view type, std::string_view tag);
Error ErrNamespaceWithoutName(std::string_view field, std::string_view type, std::string_view tag);
Error ErrTrailingChain(std::string_view field, std::string_view type);
Error ErrChainWithFlag(std::string_view name_part, std::string_view flags);
Error ErrXMLNameConflict(std::string_view name, std::string_view owner, std::string_view field,
                         std::string_view type_name, std::string_view type);
Error ErrFieldConflict(std::string_view type, std::string_view field1, std::string_view tag1,
                       std::string_view field2, std::string_view tag2);
Error ErrUnsupportedType(std::string_view type);
Error ErrCommentDashes();
Error ErrCommentType(std::string_view type);
Error ErrStartWithoutName();
Error ErrEndWithoutName();
Error ErrEndMismatch(std::string_view end, std::string_view start);
Error ErrEndMismatchNamespace(std::string_view end, std::string_view end_ns, std::string_view start,
                              std::string_view start_ns);
Error ErrEndWithoutStart(std::string_view end);

}  // namespace vesk::nxml::detail
