/*
 * Judges a type-erased value empty by its kind alone. Records recurse through their entries, so a
 * nested record is empty only when every entry down the tree is empty.
 */
#include "nxml/empty.h"

#include <algorithm>

namespace vesk::nxml::detail {

bool IsEmpty(const TypeInfo& t, const void* v) {
  switch (t.kind) {
    case Kind::kBool: return !*static_cast<const bool*>(v);
    case Kind::kInt: return t.to_int(v) == 0;
    case Kind::kUint: return t.to_uint(v) == 0;
    // Compared with zero, so negative zero counts as empty while NaN does not.
    case Kind::kFloat: return t.to_float(v) == 0;
    case Kind::kString: return static_cast<const std::string*>(v)->empty();
    case Kind::kTime: {
      const auto& time = *static_cast<const models::VeskTime*>(v);
      return time.IsZero() && time.Offset() == 0;
    }
    case Kind::kList:
    case Kind::kMap: return t.size(v) == 0;
    case Kind::kRecord:
      // An XMLName entry is skipped and never makes its record count as non-empty.
      return std::all_of(t.entries.begin(), t.entries.end(), [v](const EntryInfo& e) {
        return e.what == EntryInfo::What::kXMLName || IsEmpty(e.type(), e.get(v));
      });
    // A value of an unsupported kind is never treated as empty.
    case Kind::kUnsupported: return false;
  }
  return false;
}

}  // namespace vesk::nxml::detail
