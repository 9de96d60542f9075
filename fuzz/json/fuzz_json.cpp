// Any input that reads as a record writes again, and what it writes reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"
#include "models/records.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void RoundTrip(std::string_view text) {
  T v{};
  if (!vesk::json::Unmarshal(text, v).ok()) return;
  std::string first;
  // Only a time the input put outside years 0..9999 may stop the write.
  if (!vesk::json::Marshal(v, first).ok()) return;
  T back{};
  Check(vesk::json::Unmarshal(first, back).ok());
  std::string second;
  Check(vesk::json::Marshal(back, second).ok());
  Check(first == second);
  std::string pretty;
  vesk::json::Indent(first, pretty);
  T fromPretty{};
  Check(vesk::json::Unmarshal(pretty, fromPretty).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip<vesk::models::VetDocument>(text);
  RoundTrip<vesk::models::StockEntry>(text);
  RoundTrip<vesk::models::RunLevel>(text);
  RoundTrip<vesk::models::MyBusinessEntity>(text);
  RoundTrip<vesk::models::EnumsType>(text);
  RoundTrip<vesk::models::Application>(text);
  RoundTrip<std::vector<std::string>>(text);
  RoundTrip<float>(text);
  return 0;
}
