// Output of one writer call: text gathers in a fixed chunk of 4096 bytes that
// is moved into a growing string whenever it fills, and the whole text is
// taken at the end. Appends are inline: the writer makes several per element.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vesk::nxml::detail {

class Buffer {
 public:
  Buffer() = default;

  void Append(std::string_view text) {
    if (text.empty()) return;  // an empty view may hold no pointer, which memcpy must not get
    if (text.size() > kChunk - used_) return AppendLong(text);
    std::memcpy(chunk_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Append(char c) {
    if (used_ == kChunk) Flush();
    chunk_[used_++] = c;
  }
  std::string Take();

 private:
  void AppendLong(std::string_view text);  // text does not fit the chunk's room
  void Flush();

  static constexpr std::size_t kChunk = 4096;
  std::array<char, kChunk> chunk_;
  std::size_t used_ = 0;
  std::string out_;
};

}  // namespace vesk::nxml::detail
