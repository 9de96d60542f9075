// The body as UTF-8, the one encoding the parse reads. A body whose byte
// order mark or XML declaration names another encoding is converted with
// the system's converter (xml/convert.h); an encoding it does not know, or bytes that are not
// text in the named encoding, fail with an error naming them. A body with
// neither mark nor declared encoding is UTF-8, as XML says.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk::xml {

// The body itself when it is UTF-8, otherwise its conversion, kept in
// storage (which the answer points into).
Result<std::string_view> AsUTF8(std::string_view body, std::string& storage);

}  // namespace vesk::xml
