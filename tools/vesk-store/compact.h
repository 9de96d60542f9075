// A compacted copy of a store file: every bucket walked in key order and put
// into a new file with its pages filled whole, so that the copy holds no free
// pages and no half-empty ones.
#pragma once

#include <cstdint>
#include <string>

#include "store/status.h"

namespace vesk::store::tool {

// Writes the copy of `source`, which no process may have open for writing, to
// `target`, which must not exist yet; the puts are committed in batches of
// about `batch_bytes`, which bounds the memory of a write transaction. The
// caller removes the target when this fails.
Status Compact(const std::string& source, const std::string& target, uint64_t batch_bytes);

}  // namespace vesk::store::tool
