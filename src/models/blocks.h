// Building blocks that the catalog entries, documents and requests embed.
#pragma once

#include <cstdint>
#include <string>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::models {

struct UUIDGUID {
  std::string UUID;
  std::string GUID;
};
constexpr auto describe(meta::Tag<UUIDGUID>) {
  using T = UUIDGUID;
  // Each field has two tags: the bare element name, and a prefixed name with omitempty. Many
  // blocks below follow this pattern, and both tags here use the bs prefix.
  return meta::record<T>("UUIDGUID", meta::field("UUID", &T::UUID, "uuid", "bs:uuid,omitempty"),
                         meta::field("GUID", &T::GUID, "guid", "bs:guid,omitempty"));
}

struct UUIDGUIDName {
  std::string UUID;
  std::string GUID;
  std::string Name;
};
// The ids keep the bs prefix, while the name's prefixed tag uses dt.
constexpr auto describe(meta::Tag<UUIDGUIDName>) {
  using T = UUIDGUIDName;
  return meta::record<T>("UUIDGUIDName", meta::field("UUID", &T::UUID, "uuid", "bs:uuid,omitempty"),
                         meta::field("GUID", &T::GUID, "guid", "bs:guid,omitempty"),
                         meta::field("Name", &T::Name, "name", "dt:name,omitempty"));
}

// The common head of the catalog entries.
struct UGALSCUN {
  std::string UUID;
  std::string GUID;  // the entry's key in its catalog bucket
  bool Active = false;
  bool Last = false;
  std::string Status;
  // The dates are VeskTime values, while ReferencedDocument keeps its IssueDate as a plain string.
  VeskTime CreateDate;
  VeskTime UpdateDate;
  std::string Name;
};
// UUID and GUID are repeated here instead of embedding UUIDGUID, and every field has a single bare
// tag with no prefix and no omitempty.
constexpr auto describe(meta::Tag<UGALSCUN>) {
  using T = UGALSCUN;
  return meta::record<T>(
      "UGALSCUN", meta::field("UUID", &T::UUID, "uuid"), meta::field("GUID", &T::GUID, "guid"),
      meta::field("Active", &T::Active, "active"), meta::field("Last", &T::Last, "last"),
      meta::field("Status", &T::Status, "status"), meta::field("CreateDate", &T::CreateDate, "createDate"),
      meta::field("UpdateDate", &T::UpdateDate, "updateDate"), meta::field("Name", &T::Name, "name"));
}

// Paging attributes of a list element.
struct TotalCountOffset {
  int32_t Total = 0;
  int32_t Count = 0;
  int32_t Offset = 0;
};
constexpr auto describe(meta::Tag<TotalCountOffset>) {
  using T = TotalCountOffset;
  // All three tags end in attr, so these are attributes of the list element; the lists in
  // answers.h embed this record to get them.
  return meta::record<T>("TotalCountOffset", meta::field("Total", &T::Total, "total,attr"),
                         meta::field("Count", &T::Count, "count,attr"),
                         meta::field("Offset", &T::Offset, "offset,attr"));
}

struct Activity {
  std::string Name;
};
constexpr auto describe(meta::Tag<Activity>) {
  return meta::record<Activity>("Activity", meta::field("Name", &Activity::Name, "name"));
}

// The six place levels from country to street are each a UUIDGUIDName holding ids and a name,
// while house, building, room and the postal fields are plain strings.
struct Address {
  UUIDGUIDName Country;
  UUIDGUIDName Region;
  UUIDGUIDName District;
  UUIDGUIDName Locality;
  UUIDGUIDName SubLocality;
  UUIDGUIDName Street;
  std::string House;
  std::string Building;
  std::string Room;
  std::string PostIndex;
  std::string PostBox;
  std::string AdditionalInfo;
  std::string AddressView;  // the address as one line of text
};
constexpr auto describe(meta::Tag<Address>) {
  using T = Address;
  // Every field, composite or plain, is written with the dt prefix and omitempty.
  return meta::record<T>(
      "Address", meta::field("Country", &T::Country, "country", "dt:country,omitempty"),
      meta::field("Region", &T::Region, "region", "dt:region,omitempty"),
      meta::field("District", &T::District, "district", "dt:district,omitempty"),
      meta::field("Locality", &T::Locality, "locality", "dt:locality,omitempty"),
      meta::field("SubLocality", &T::SubLocality, "subLocality", "dt:subLocality,omitempty"),
      meta::field("Street", &T::Street, "street", "dt:street,omitempty"),
      meta::field("House", &T::House, "house", "dt:house,omitempty"),
      meta::field("Building", &T::Building, "building", "dt:building,omitempty"),
      meta::field("Room", &T::Room, "room", "dt:room,omitempty"),
      meta::field("PostIndex", &T::PostIndex, "postIndex", "dt:postIndex,omitempty"),
      meta::field("PostBox", &T::PostBox, "postBox", "dt:postBox,omitempty"),
      meta::field("AdditionalInfo", &T::AdditionalInfo, "additionalInfo", "dt:additionalInfo,omitempty"),
      meta::field("AddressView", &T::AddressView, "addressView", "dt:addressView,omitempty"));
}

// Holds only the one-line view of an owner's juridical address, tagged the same way as Address's
// own AddressView.
struct OwnerJuridicalAddress {
  std::string AddressView;
};
constexpr auto describe(meta::Tag<OwnerJuridicalAddress>) {
  using T = OwnerJuridicalAddress;
  return meta::record<T>("OwnerJuridicalAddress",
                         meta::field("AddressView", &T::AddressView, "addressView", "dt:addressView,omitempty"));
}

struct Owner : UUIDGUID {
  OwnerJuridicalAddress JuridicalAddress;
};
constexpr auto describe(meta::Tag<Owner>) {
  using T = Owner;
  // The embed places uuid and guid beside juridicalAddress in one element; JuridicalAddress has
  // only its bare tag and no prefixed one.
  return meta::record<T>("Owner", meta::embed<T, UUIDGUID>("UUIDGUID"),
                         meta::field("JuridicalAddress", &T::JuridicalAddress, "juridicalAddress"));
}

struct TransportNumber {
  std::string ContainerNumber;
  std::string WagonNumber;
  std::string VehicleNumber;
  std::string TrailerNumber;
  std::string ShipName;
  std::string FlightNumber;
};
constexpr auto describe(meta::Tag<TransportNumber>) {
  using T = TransportNumber;
  // All six numbers use the vd prefix with omitempty.
  return meta::record<T>(
      "TransportNumber",
      meta::field("ContainerNumber", &T::ContainerNumber, "containerNumber", "vd:containerNumber,omitempty"),
      meta::field("WagonNumber", &T::WagonNumber, "wagonNumber", "vd:wagonNumber,omitempty"),
      meta::field("VehicleNumber", &T::VehicleNumber, "vehicleNumber", "vd:vehicleNumber,omitempty"),
      meta::field("TrailerNumber", &T::TrailerNumber, "trailerNumber", "vd:trailerNumber,omitempty"),
      meta::field("ShipName", &T::ShipName, "shipName", "vd:shipName,omitempty"),
      meta::field("FlightNumber", &T::FlightNumber, "flightNumber", "vd:flightNumber,omitempty"));
}

struct TransportInfo {
  std::string TransportType;  // decimal code, a key of the transport types
  models::TransportNumber TransportNumber;
};
constexpr auto describe(meta::Tag<TransportInfo>) {
  using T = TransportInfo;
  // The number block is tagged as a single vd element that holds the six numbers above.
  return meta::record<T>(
      "TransportInfo",
      meta::field("TransportType", &T::TransportType, "transportType", "vd:transportType,omitempty"),
      meta::field("TransportNumber", &T::TransportNumber, "transportNumber", "vd:transportNumber,omitempty"));
}

struct ConsignorConsignee {
  UUIDGUID BusinessEntity;
  UUIDGUID Enterprise;
  std::string GlobalId;
};
constexpr auto describe(meta::Tag<ConsignorConsignee>) {
  using T = ConsignorConsignee;
  // All three tags use dt; GlobalId's element is spelled globalID, so the member name and the tag
  // differ in case.
  return meta::record<T>(
      "ConsignorConsignee",
      meta::field("BusinessEntity", &T::BusinessEntity, "businessEntity", "dt:businessEntity,omitempty"),
      meta::field("Enterprise", &T::Enterprise, "enterprise", "dt:enterprise,omitempty"),
      meta::field("GlobalId", &T::GlobalId, "globalID", "dt:globalID,omitempty"));
}

// A document that a veterinary document refers to, such as a waybill.
struct ReferencedDocument {
  std::string IssueSeries;
  std::string IssueNumber;
  // A string rather than VeskTime, so its text is kept as it is and is not read as a time.
  std::string IssueDate;
  std::string Type;  // decimal code, a key of the document types
  std::string RelationshipType;
};
constexpr auto describe(meta::Tag<ReferencedDocument>) {
  using T = ReferencedDocument;
  // Every field here uses the vd prefix, while the parties and addresses use dt.
  return meta::record<T>(
      "ReferencedDocument",
      meta::field("IssueSeries", &T::IssueSeries, "issueSeries", "vd:issueSeries,omitempty"),
      meta::field("IssueNumber", &T::IssueNumber, "issueNumber", "vd:issueNumber,omitempty"),
      meta::field("IssueDate", &T::IssueDate, "issueDate", "vd:issueDate,omitempty"),
      meta::field("Type", &T::Type, "type", "vd:type,omitempty"),
      meta::field("RelationshipType", &T::RelationshipType, "relationshipType", "vd:relationshipType,omitempty"));
}

struct NameGroup {
  std::string Name;
};
constexpr auto describe(meta::Tag<NameGroup>) {
  // The record name is empty; in LaboratoryResearch this group appears under the operator and
  // indicator tags.
  return meta::record<NameGroup>("", meta::field("Name", &NameGroup::Name, "name"));
}

struct TypeGroup {
  std::string Type;
};
constexpr auto describe(meta::Tag<TypeGroup>) {
  // The same shape for a single type element; LaboratoryResearch reads its referencedDocument
  // through it.
  return meta::record<TypeGroup>("", meta::field("Type", &TypeGroup::Type, "type"));
}

struct LaboratoryResearch {
  std::string ID;
  std::string Type;
  VeskTime ActualDateTime;
  NameGroup Operator;
  // Unlike the full ReferencedDocument block above, only the type element is read here.
  TypeGroup ReferencedDocument;
  std::string ExpertiseID;
  NameGroup Indicator;
  std::string Result;
  std::string Conclusion;
};
constexpr auto describe(meta::Tag<LaboratoryResearch>) {
  using T = LaboratoryResearch;
  // Every field has a single bare tag; the ID element is all upper case, while expertiseID mixes
  // cases.
  return meta::record<T>(
      "LaboratoryResearch", meta::field("ID", &T::ID, "ID"), meta::field("Type", &T::Type, "type"),
      meta::field("ActualDateTime", &T::ActualDateTime, "actualDateTime"),
      meta::field("Operator", &T::Operator, "operator"),
      meta::field("ReferencedDocument", &T::ReferencedDocument, "referencedDocument"),
      meta::field("ExpertiseID", &T::ExpertiseID, "expertiseID"), meta::field("Indicator", &T::Indicator, "indicator"),
      meta::field("Result", &T::Result, "result"), meta::field("Conclusion", &T::Conclusion, "conclusion"));
}

// A reason preset for resolving stock discrepancies.
struct Discrepancy {
  std::string Reason;
  std::string Description;
};
constexpr auto describe(meta::Tag<Discrepancy>) {
  using T = Discrepancy;
  // Both fields have an empty first tag and only a prefixed one. Reason's tag is a path, vd:name
  // inside vd:reason, so the reason text sits one element deeper than the description.
  return meta::record<T>("Discrepancy", meta::field("Reason", &T::Reason, "", "vd:reason>vd:name"),
                         meta::field("Description", &T::Description, "", "vd:description"));
}

// A UUIDGUIDName with a global id, as packaging and packing types are sent.
struct NamedGlobalID : UUIDGUIDName {
  std::string GlobalID;
};
constexpr auto describe(meta::Tag<NamedGlobalID>) {
  using T = NamedGlobalID;
  // The embed places uuid, guid and name beside globalID in one element, and the record has no
  // name of its own.
  return meta::record<T>("", meta::embed<T, UUIDGUIDName>("UUIDGUIDName"),
                         meta::field("GlobalID", &T::GlobalID, "globalID", "dt:globalID,omitempty"));
}

// A group holding nothing but an embedded UUIDGUIDName.
struct NamedRef : UUIDGUIDName {};
constexpr auto describe(meta::Tag<NamedRef>) {
  // Adds no field; the embed alone gives it UUIDGUIDName's three fields, and Packaging's Unit uses
  // this type.
  return meta::record<NamedRef>("", meta::embed<NamedRef, UUIDGUIDName>("UUIDGUIDName"));
}

// A group holding nothing but an embedded UUIDGUID.
struct Ref : UUIDGUID {};
// Likewise carries only UUIDGUID's two fields.
constexpr auto describe(meta::Tag<Ref>) { return meta::record<Ref>("", meta::embed<Ref, UUIDGUID>("UUIDGUID")); }

struct Packaging {
  NamedGlobalID PackagingType;
  int32_t Quantity = 0;
  // Volume is a float, so it keeps fractions; Quantity holds whole numbers only.
  float Volume = 0;
  NamedRef Unit;
};
constexpr auto describe(meta::Tag<Packaging>) {
  using T = Packaging;
  // Packaging's quantity, volume and unit use the vd prefix, while the packaging type inside it
  // uses dt.
  return meta::record<T>(
      "", meta::field("PackagingType", &T::PackagingType, "packagingType", "dt:packagingType,omitempty"),
      meta::field("Quantity", &T::Quantity, "quantity", "vd:quantity,omitempty"),
      meta::field("Volume", &T::Volume, "volume", "vd:volume,omitempty"),
      meta::field("Unit", &T::Unit, "unit", "vd:unit,omitempty"));
}

struct ProductItem : UUIDGUIDName {
  std::string GlobalId;
  std::string Code;
  models::Packaging Packaging;
};
constexpr auto describe(meta::Tag<ProductItem>) {
  using T = ProductItem;
  // Packaging's second tag is ",omitempty" with no name before the comma, unlike the named tags
  // next to it.
  return meta::record<T>("ProductItem", meta::embed<T, UUIDGUIDName>("UUIDGUIDName"),
                         meta::field("GlobalId", &T::GlobalId, "globalID", "dt:globalID,omitempty"),
                         meta::field("Code", &T::Code, "code", "dt:code,omitempty"),
                         meta::field("Packaging", &T::Packaging, "packaging", ",omitempty"));
}

// One product mark: its "class" attribute and its text.
struct ProductMark {
  std::string Class;
  std::string Value;
};
constexpr auto describe(meta::Tag<ProductMark>) {
  using T = ProductMark;
  // Class is the element's class attribute and Value is its character data, the same in both tags,
  // so each mark is one element with text.
  return meta::record<T>("", meta::field("Class", &T::Class, "class,attr", "class,attr"),
                         meta::field("Value", &T::Value, ",chardata", ",chardata"));
}

struct Package {
  std::string Level;
  NamedGlobalID PackingType;
  int32_t Quantity = 0;
  float Volume = 0;
  // Optional, so a list that is absent can be told apart from one that is present but empty.
  std::optional<std::vector<ProductMark>> ProductMarks;
};
constexpr auto describe(meta::Tag<Package>) {
  using T = Package;
  // Level's prefixed tag is the only one in this block without omitempty, and quantity and volume
  // use dt here where Packaging uses vd.
  return meta::record<T>(
      "Package", meta::field("Level", &T::Level, "level", "dt:level"),
      meta::field("PackingType", &T::PackingType, "packingType", "dt:packingType,omitempty"),
      meta::field("Quantity", &T::Quantity, "quantity", "dt:quantity,omitempty"),
      meta::field("Volume", &T::Volume, "volume", "dt:volume,omitempty"),
      meta::field("ProductMarks", &T::ProductMarks, "productMarks", "dt:productMarks,omitempty"));
}

}  // namespace vesk::models
