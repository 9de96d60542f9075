// The three requests of a catalog: its full list, its changes list and one
// record by GUID. Each is a fixed text with the catalog's operation element
// and the namespaces of the deployment's schema host, made once; a call
// only fills in its values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/traits.h"
#include "models/veskTime.h"

namespace vesk::catalog {

class Envelopes {
 public:
  explicit Envelopes(const Names& names);

  // Count and offset are written in decimal, the begin date in the
  // service's time form: neither needs escaping.
  std::string List(int64_t count, int64_t offset) const;
  std::string Changes(int64_t count, int64_t offset, const models::VeskTime& begin) const;
  // The GUID comes from a caller and is escaped.
  std::string ByGUID(std::string_view guid) const;

 private:
  // Each request is head + values between fixed pieces + tail.
  std::string list_head_, list_tail_;
  std::string changes_head_, changes_tail_;
  std::string guid_head_, guid_tail_;
};

}  // namespace vesk::catalog
