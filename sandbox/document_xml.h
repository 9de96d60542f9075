// Veterinary documents and stock entries as the remote service writes them
// into application results: the document schema's elements ("vd:"), with
// the dictionary's ("dt:") for places and parties and the base schema's
// ("bs:") for identifiers.
#pragma once

#include <string_view>

#include "models/vetdocument.h"
#include "sandbox/xml_out.h"

namespace vesk::sandbox {

// Each writes the record as the element `name` ("vd:vetDocument").
void WriteVetDocument(XmlOut& w, std::string_view name, const models::VetDocument& d);
void WriteStockEntry(XmlOut& w, std::string_view name, const models::StockEntry& e);

}  // namespace vesk::sandbox
