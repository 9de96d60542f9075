#include "catalog/usecase/vesk_usecase.h"

namespace vesk::catalog::detail {

std::string_view Trimmed(std::string_view body) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = body.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return body.substr(first, body.find_last_not_of(kSpace) - first + 1);
}

}  // namespace vesk::catalog::detail
