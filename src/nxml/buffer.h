// Output of one writer call: text gathers in a fixed chunk of 4096 bytes that
// is moved into a growing string whenever it fills, and the whole text is
// taken at the end.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::nxml::detail {

class Buffer {
 public:
  Buffer() = default;
  // The text is appended to start.
  explicit Buffer(std::string start) : out_(std::move(start)) {}

  void Append(std::string_view text);
  void Append(char c);
  std::string Take();

 private:
  void Flush();

  static constexpr std::size_t kChunk = 4096;
  std::array<char, kChunk> chunk_;
  std::size_t used_ = 0;
  std::string out_;
};

}  // namespace vesk::nxml::detail
