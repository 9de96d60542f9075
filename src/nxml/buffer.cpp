/*
 * Before a long append and before Take, the chunk's bytes move into the string first, so output
 * keeps its order.
 */
#include "nxml/buffer.h"

namespace vesk::nxml::detail {

void Buffer::AppendLong(std::string_view text) {
  Flush();
  if (text.size() >= kChunk) {
    out_.append(text);
    return;
  }
  Append(text);
}

std::string Buffer::Take() {
  Flush();
  return std::move(out_);
}

void Buffer::Flush() {
  out_.append(chunk_.data(), used_);
  used_ = 0;
}

}  // namespace vesk::nxml::detail
