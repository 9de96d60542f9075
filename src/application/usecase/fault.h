// What a SOAP fault says, for the error text of an answer that carries one
// instead of the application it should.
#pragma once

#include <string>
#include <string_view>

namespace vesk::application {

// ": SOAP fault <faultcode>: <faultstring>" when `body` is an envelope
// holding a fault, else "".
std::string FaultText(std::string_view body);

}  // namespace vesk::application
