// Random version-4 UUIDs in canonical lower-case text.
#pragma once

#include <string>

namespace vesk {

// 36 characters: 8-4-4-4-12 lower-case hex digits, version 4, RFC 4122 variant.
std::string NewUUID();

}  // namespace vesk
