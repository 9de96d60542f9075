// Whether the service holds a store file open, asked without taking,
// creating or waiting for its lock.
#pragma once

#include <string>

namespace vesk::store::tool {

// True when another process holds the lock of "<path>.lock".
bool LockHeld(const std::string& path);

}  // namespace vesk::store::tool
