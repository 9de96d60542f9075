// The demo business entity: the operator's own business entity in a demo.
// It is business entity 0, with a GUID fixed whatever the seed so that a
// gateway can be started with it as its issuer id, and it owns the first
// kDemoEnterprises enterprises, of which one is inactive.
#pragma once

#include <cstdint>
#include <string_view>

namespace vesk::sandbox {

inline constexpr std::string_view kDemoBusinessEntityGuid = "5f0c3a72-9d1e-4b8a-a6c4-2e7d91b3f058";
inline constexpr uint64_t kDemoBusinessEntity = 0;
inline constexpr uint64_t kDemoEnterprises = 4;
inline constexpr uint64_t kInactiveDemoEnterprise = 2;

}  // namespace vesk::sandbox
