// A JSON text handed out in pieces while it is written, for answers too large
// to be held whole: what holds its source (a read transaction, a cursor) is
// kept by the implementation until it is destroyed.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"

namespace vesk::json {

class Pieces {
 public:
  virtual ~Pieces() = default;
  // The text's next bytes: written on until at least `bytes` of them wait or
  // the text is complete, so a piece shorter than `bytes` is the last one.
  // Valid until the next call; empty once the whole text was handed out.
  // Fails when a value cannot be written; the text is then cut short.
  virtual Result<std::string_view> Next(std::size_t bytes) = 0;
};

}  // namespace vesk::json
