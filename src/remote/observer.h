// The names a call is told to the observer by (remote/client.h): both come
// from what the service's callers send, so they form a small fixed set.
#pragma once

#include <string_view>

namespace vesk::remote {

// The last segment of the URL's path: "DictionaryService" of
// "https://host/platform/services/2.1/DictionaryService"; "" without a path.
std::string_view ServiceOf(std::string_view url);
// The local name of the first element inside the envelope's Body:
// "getUnitListRequest"; "" when the envelope has no Body element.
std::string_view OperationOf(std::string_view envelope);

}  // namespace vesk::remote
