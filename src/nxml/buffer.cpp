#include "nxml/buffer.h"

#include <algorithm>

namespace vesk::nxml::detail {

void Buffer::Append(std::string_view text) {
  if (text.size() > kChunk - used_) {
    Flush();
    if (text.size() >= kChunk) {
      out_.append(text);
      return;
    }
  }
  std::copy(text.begin(), text.end(), chunk_.begin() + used_);
  used_ += text.size();
}

void Buffer::Append(char c) { Append(std::string_view(&c, 1)); }

std::string Buffer::Take() {
  Flush();
  return std::move(out_);
}

void Buffer::Flush() {
  out_.append(chunk_.data(), used_);
  used_ = 0;
}

}  // namespace vesk::nxml::detail
