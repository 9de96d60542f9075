// The stored and served bytes of an application.
#pragma once

#include <string>

#include "models/application.h"

namespace vesk::json {

// The JSON form of a, or the empty text when it cannot be written (a time
// out of range); never an error.
std::string ToJSONbytes(const models::Application& a);

}  // namespace vesk::json
