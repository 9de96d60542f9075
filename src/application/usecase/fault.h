// What an answer holds beyond its decoded record: what a SOAP fault says,
// for the error text of an answer that carries one instead of the
// application it should, and whether a result holds the list of its kind.
#pragma once

#include <string>
#include <string_view>

namespace vesk::application {

// ": SOAP fault <faultcode>: <faultstring>" when `body` is an envelope
// holding a fault, else "".
std::string FaultText(std::string_view body);

// Whether the result `body` holds the list element of a list kind (a
// "vetDocumentList" or "stockEntryList" with its total); true for other
// kinds. A completed list without one says nothing of the list, and must not
// be taken for an empty one: an empty stock list clears the stock.
bool HoldsList(std::string_view body, std::string_view kind);

}  // namespace vesk::application
