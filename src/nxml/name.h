// An element or attribute name: the namespace (usually empty; the prefixes
// of this system are part of the local name) and the local name.
#pragma once

#include <string_view>

namespace vesk::nxml::detail {

struct Name {
  std::string_view space;
  std::string_view local;
  bool operator==(const Name&) const = default;
};

}  // namespace vesk::nxml::detail
