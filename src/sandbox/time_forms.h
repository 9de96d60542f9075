// Time values written in another lexical form of xsd:dateTime than the
// service's own, as other services of the platform write them: the same
// instants, a form a schema-valid reader must take.
#pragma once

#include <string>
#include <string_view>

namespace vesk::sandbox {

// Every element text of `xml` that is a time in the service form
// ("2024-06-01T10:00:00+03:00") rewritten in `form` (one of kTimeForms);
// other text is left as it is.
std::string InTimeForm(std::string_view xml, std::string_view form);

}  // namespace vesk::sandbox
