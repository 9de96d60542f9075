// Text helpers shared by the request model and the connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk::http {

// ASCII case-insensitive comparison, as header names are compared.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Decodes %XX escapes (and '+' as a blank when plus_as_blank, as in query
// strings); nullopt when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view s, bool plus_as_blank);

}  // namespace vesk::http
