// What an answer holds beyond its decoded record: what a SOAP fault says,
// for the error text of an answer that carries one instead of the
// application it should, and which result lists a result holds.
#pragma once

#include <string>
#include <string_view>

namespace vesk::application {

// ": SOAP fault <faultcode>: <faultstring>" when `body` is an envelope
// holding a fault, else "".
std::string FaultText(std::string_view body);

// The list elements the result `body` holds, each with its total. A
// completed list without its element says nothing of the list, and must not
// be taken for an empty one: an empty stock list clears the stock.
struct ListsHeld {
  bool documents = false;  // "vetDocumentList" of a document list
  bool stock = false;      // "stockEntryList" of a stock list
};
ListsHeld HeldLists(std::string_view body);

}  // namespace vesk::application
