// The code tables of the remote protocol, served to REST clients.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/meta.h"

namespace vesk::models {

struct EnumsType {
  std::optional<std::map<int32_t, std::string>> TransportTypes;
  std::optional<std::map<int32_t, std::string>> DocumentTypes;
  std::optional<std::vector<std::string>> VetInspectionResults;
};
constexpr auto describe(meta::Tag<EnumsType>) {
  using T = EnumsType;
  return meta::record<T>("EnumsType", meta::field("TransportTypes", &T::TransportTypes),
                         meta::field("DocumentTypes", &T::DocumentTypes),
                         meta::field("VetInspectionResults", &T::VetInspectionResults));
}

// The one process-wide value, built on first use and never changed.
const EnumsType& Enums();

}  // namespace vesk::models
