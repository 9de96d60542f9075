// The six catalog records as the remote service writes them into its
// answers: each record's element with its fields, the versioning fields in
// the base schema ("bs:"), the rest in the dictionary's ("dt:").
#pragma once

#include <string_view>

#include "models/catalog.h"
#include "sandbox/xml_out.h"

namespace vesk::sandbox {

// Each writes the record as the element `name` ("dt:unit").
void WriteRecord(XmlOut& w, std::string_view name, const models::BusinessEntity& r);
void WriteRecord(XmlOut& w, std::string_view name, const models::Enterprise& r);
void WriteRecord(XmlOut& w, std::string_view name, const models::Country& r);
void WriteRecord(XmlOut& w, std::string_view name, const models::Region& r);
void WriteRecord(XmlOut& w, std::string_view name, const models::Unit& r);
void WriteRecord(XmlOut& w, std::string_view name, const models::Purpose& r);

// The parts records share.
void WriteRef(XmlOut& w, std::string_view name, const models::UUIDGUID& r);
void WriteNamedRef(XmlOut& w, std::string_view name, const models::UUIDGUIDName& r);
void WriteAddress(XmlOut& w, std::string_view name, const models::Address& a);

}  // namespace vesk::sandbox
