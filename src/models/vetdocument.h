// Veterinary accompanying documents and stock entries, as the remote service
// describes them, with the fields this service adds for itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"

namespace vesk::models {

// Described with an empty record name; RoutePoint, Batch, CertifiedConsignment, VetDocument and
// StockEntry are the records in this file that pass a name of their own.
struct RouteLocation {
  std::string Name;
  models::Address Address;
};
// Each describe overload lists its record's fields in order, each with a display name, the member
// pointer, a lower-camel key and a prefixed key with options such as omitempty; the keys, not the
// member names, fix the external names.
constexpr auto describe(meta::Tag<RouteLocation>) {
  using T = RouteLocation;
  return meta::record<T>("", meta::field("Name", &T::Name, "name", "dt:name,omitempty"),
                         meta::field("Address", &T::Address, "address", "dt:address,omitempty"));
}

// One point of a shipment route.
struct RoutePoint {
  // UUID is the only field here keyed with the bs prefix; the other fields use vd.
  std::string UUID;
  std::string SqnId;
  RouteLocation Location;
  // The member is spelled Transhipment but both keys spell transshipment, so renaming the member
  // leaves the external form unchanged.
  bool Transhipment = false;
  TransportInfo NextTransport;
};
constexpr auto describe(meta::Tag<RoutePoint>) {
  using T = RoutePoint;
  return meta::record<T>("RoutePoint", meta::field("UUID", &T::UUID, "uuid", "bs:uuid,omitempty"),
                         meta::field("SqnId", &T::SqnId, "sqnId", "vd:sqnId,omitempty"),
                         meta::field("Location", &T::Location, "location", "vd:location,omitempty"),
                         meta::field("Transhipment", &T::Transhipment, "transshipment", "vd:transshipment,omitempty"),
                         meta::field("NextTransport", &T::NextTransport, "nextTransport", "vd:nextTransport,omitempty"));
}

// Inherits UUIDGUIDName; the describe below embeds the base's fields first, then GlobalId under
// the key globalID, whose capitals differ from the member's.
struct OriginProductItem : UUIDGUIDName {
  std::string GlobalId;
  std::string Code;
};
constexpr auto describe(meta::Tag<OriginProductItem>) {
  using T = OriginProductItem;
  return meta::record<T>("", meta::embed<T, UUIDGUIDName>("UUIDGUIDName"),
                         meta::field("GlobalId", &T::GlobalId, "globalID", "dt:globalID,omitempty"),
                         meta::field("Code", &T::Code, "code", "dt:code,omitempty"));
}

// Unlike most records here, neither of the two keys carries the omitempty option.
struct Producer {
  Ref Enterprise;
  std::string Role;
};
constexpr auto describe(meta::Tag<Producer>) {
  using T = Producer;
  return meta::record<T>("", meta::field("Enterprise", &T::Enterprise, "enterprise", "dt:enterprise"),
                         meta::field("Role", &T::Role, "role", "dt:role"));
}

struct Origin {
  OriginProductItem ProductItem;
  UUIDGUIDName Country;
  // The member shares its name with the type, so the type is written models::Producer: within
  // Origin an unqualified Producer refers to this member. nullopt and an empty vector are separate
  // states.
  std::optional<std::vector<models::Producer>> Producer;
};
constexpr auto describe(meta::Tag<Origin>) {
  using T = Origin;
  return meta::record<T>("", meta::field("ProductItem", &T::ProductItem, "productItem", "vd:productItem"),
                         meta::field("Country", &T::Country, "country", "vd:country"),
                         meta::field("Producer", &T::Producer, "producer", "vd:producer"));
}

struct PackageList {
  // The same qualification as in Origin applies: the member Package hides the type models::Package
  // inside this struct.
  std::optional<std::vector<models::Package>> Package;
};
constexpr auto describe(meta::Tag<PackageList>) {
  using T = PackageList;
  return meta::record<T>("", meta::field("Package", &T::Package, "package", "dt:package,omitempty"));
}

// The goods of a consignment or of a stock entry.
struct Batch {
  std::string ProductType;
  UUIDGUID Product;
  UUIDGUID SubProduct;
  // Written models::ProductItem because the member of that name hides the type within Batch;
  // Origin and PackageList below follow the same rule.
  models::ProductItem ProductItem;
  float Volume = 0;  // amount of goods in the unit named by Unit
  UUIDGUID Unit;
  // Production and expiry dates are each a date, a range or informal text; both are marked
  // omitempty in the prefixed form.
  VeskDateFirstSecond DateOfProduction;
  VeskDateFirstSecond ExpiryDate;
  // Several batch numbers can be held, listed under the singular key batchID.
  std::optional<std::vector<std::string>> BatchID;
  bool Perishable = false;
  models::Origin Origin;
  bool LowGradeCargo = false;
  models::PackageList PackageList;
  UUIDGUID Owner;
};
// Eight fields carry no omitempty: ProductType through Unit, BatchID and Perishable; the two dates
// and every field from Origin on do carry it.
constexpr auto describe(meta::Tag<Batch>) {
  using T = Batch;
  return meta::record<T>(
      "Batch", meta::field("ProductType", &T::ProductType, "productType", "vd:productType"),
      meta::field("Product", &T::Product, "product", "vd:product"),
      meta::field("SubProduct", &T::SubProduct, "subProduct", "vd:subProduct"),
      meta::field("ProductItem", &T::ProductItem, "productItem", "vd:productItem"),
      meta::field("Volume", &T::Volume, "volume", "vd:volume"), meta::field("Unit", &T::Unit, "unit", "vd:unit"),
      meta::field("DateOfProduction", &T::DateOfProduction, "dateOfProduction", "vd:dateOfProduction,omitempty"),
      meta::field("ExpiryDate", &T::ExpiryDate, "expiryDate", "vd:expiryDate,omitempty"),
      meta::field("BatchID", &T::BatchID, "batchID", "vd:batchID"),
      meta::field("Perishable", &T::Perishable, "perishable", "vd:perishable"),
      meta::field("Origin", &T::Origin, "origin", "vd:origin,omitempty"),
      meta::field("LowGradeCargo", &T::LowGradeCargo, "lowGradeCargo", "vd:lowGradeCargo,omitempty"),
      meta::field("PackageList", &T::PackageList, "packageList", "vd:packageList,omitempty"),
      meta::field("Owner", &T::Owner, "owner", "vd:owner,omitempty"));
}

// Batch here is the same type a StockEntry holds, so a change to Batch affects both documents and
// stock entries.
struct CertifiedConsignment {
  ConsignorConsignee Consignor;
  ConsignorConsignee Consignee;  // the receiving enterprise names the document's bucket
  UUIDGUID Broker;
  models::TransportInfo TransportInfo;
  std::string TransportStorageType;
  // The keys give a path: the route is a shipmentRoute element holding one routePoint per item,
  // and nullopt is a different state from an empty route.
  std::optional<std::vector<RoutePoint>> ShipmentRoute;
  models::Batch Batch;
};
constexpr auto describe(meta::Tag<CertifiedConsignment>) {
  using T = CertifiedConsignment;
  return meta::record<T>(
      "CertifiedConsignment", meta::field("Consignor", &T::Consignor, "consignor", "vd:consignor,omitempty"),
      meta::field("Consignee", &T::Consignee, "consignee", "vd:consignee,omitempty"),
      meta::field("Broker", &T::Broker, "broker", "vd:broker,omitempty"),
      meta::field("TransportInfo", &T::TransportInfo, "transportInfo", "vd:transportInfo,omitempty"),
      meta::field("TransportStorageType", &T::TransportStorageType, "transportStorageType",
                  "vd:transportStorageType,omitempty"),
      meta::field("ShipmentRoute", &T::ShipmentRoute, "shipmentRoute>routePoint",
                  "vd:shipmentRoute>vd:routePoint,omitempty"),
      meta::field("Batch", &T::Batch, "batch", "vd:batch,omitempty"));
}

// The list LaboratoryResearches sits under the singular key laboratoryResearch, one entry per
// item, though the member name is plural.
struct Authentication {
  UUIDGUID Purpose;
  bool CargoInspected = false;
  std::string CargoExpertized;
  std::string LocationProsperity;
  std::string SpecialMarks;
  std::optional<std::vector<LaboratoryResearch>> LaboratoryResearches;
};
constexpr auto describe(meta::Tag<Authentication>) {
  using T = Authentication;
  return meta::record<T>(
      "", meta::field("Purpose", &T::Purpose, "purpose", "vd:purpose,omitempty"),
      meta::field("CargoInspected", &T::CargoInspected, "cargoInspected", "vd:cargoInspected,omitempty"),
      meta::field("CargoExpertized", &T::CargoExpertized, "cargoExpertized", "vd:cargoExpertized,omitempty"),
      meta::field("LocationProsperity", &T::LocationProsperity, "locationProsperity",
                  "vd:locationProsperity,omitempty"),
      meta::field("SpecialMarks", &T::SpecialMarks, "specialMarks", "vd:specialMarks,omitempty"),
      meta::field("LaboratoryResearches", &T::LaboratoryResearches, "laboratoryResearch",
                  "vd:laboratoryResearch,omitempty"));
}

// Only the region of the address is kept, as a NamedRef.
struct OrganizationAddress {
  NamedRef Region;
};
constexpr auto describe(meta::Tag<OrganizationAddress>) {
  using T = OrganizationAddress;
  return meta::record<T>("", meta::field("Region", &T::Region, "region", "dt:region,omitempty"));
}

// Name uses the vd prefix while Address uses dt.
struct Organization {
  std::string Name;
  OrganizationAddress Address;
};
constexpr auto describe(meta::Tag<Organization>) {
  using T = Organization;
  return meta::record<T>("", meta::field("Name", &T::Name, "name", "vd:name,omitempty"),
                         meta::field("Address", &T::Address, "address", "dt:address,omitempty"));
}

struct SpecifiedPerson {
  std::string FIO;
  std::string WorkEmail;
  models::Organization Organization;
};
constexpr auto describe(meta::Tag<SpecifiedPerson>) {
  using T = SpecifiedPerson;
  return meta::record<T>("", meta::field("FIO", &T::FIO, "fio", "vd:fio,omitempty"),
                         meta::field("WorkEmail", &T::WorkEmail, "workEmail", "vd:workEmail,omitempty"),
                         meta::field("Organization", &T::Organization, "organization", "vd:organization,omitempty"));
}

struct StatusChange {
  std::string Status;
  models::SpecifiedPerson SpecifiedPerson;
  // A status change read without a time keeps the VeskTime default, 0001-01-01T00:00:00 at offset
  // zero, not the Unix epoch.
  VeskTime ActualDateTime;
};
constexpr auto describe(meta::Tag<StatusChange>) {
  using T = StatusChange;
  return meta::record<T>(
      "", meta::field("Status", &T::Status, "status", "vd:status,omitempty"),
      meta::field("SpecifiedPerson", &T::SpecifiedPerson, "specifiedPerson", "vd:specifiedPerson,omitempty"),
      meta::field("ActualDateTime", &T::ActualDateTime, "actualDateTime", "vd:actualDateTime,omitempty"));
}

// A veterinary accompanying document.
//
// LocalStatus is this service's processing state: "INCOMING" (stored from an
// incoming list), "IN_PROCESS" (an acceptance was queued), "REJECTED",
// "UNPROCESSABLE". DateOfProduction and ExpiryDate are display texts filled
// only when documents are listed; they are empty in stored values.
struct VetDocument {
  std::string LocalStatus;
  std::string ApplicationID;
  std::string DateOfProduction;
  std::string ExpiryDate;
  std::string UUID;  // the document's key in its enterprise's bucket
  // IssueDate is plain text, while LastUpdateDate is a VeskTime that keeps its offset.
  std::string IssueDate;
  std::string VetDForm;
  std::string VetDType;
  std::string VetDStatus;
  VeskTime LastUpdateDate;
  models::CertifiedConsignment CertifiedConsignment;
  models::Authentication Authentication;
  // Referenced documents are listed under the singular key referencedDocument, one per item.
  std::optional<std::vector<models::ReferencedDocument>> ReferencedDocuments;
  models::StatusChange StatusChange;
};
constexpr auto describe(meta::Tag<VetDocument>) {
  using T = VetDocument;
  // LocalStatus, ApplicationID, DateOfProduction and ExpiryDate are described by display name
  // only, with neither key, unlike every field from UUID on.
  return meta::record<T>(
      "VetDocument", meta::field("LocalStatus", &T::LocalStatus), meta::field("ApplicationID", &T::ApplicationID),
      meta::field("DateOfProduction", &T::DateOfProduction), meta::field("ExpiryDate", &T::ExpiryDate),
      meta::field("UUID", &T::UUID, "uuid", "bs:uuid,omitempty"),
      meta::field("IssueDate", &T::IssueDate, "issueDate", "vd:issueDate,omitempty"),
      meta::field("VetDForm", &T::VetDForm, "vetDForm", "vd:vetDForm,omitempty"),
      meta::field("VetDType", &T::VetDType, "vetDType", "vd:vetDType,omitempty"),
      meta::field("VetDStatus", &T::VetDStatus, "vetDStatus", "vd:vetDStatus,omitempty"),
      meta::field("LastUpdateDate", &T::LastUpdateDate, "lastUpdateDate", "vd:lastUpdateDate,omitempty"),
      meta::field("CertifiedConsignment", &T::CertifiedConsignment, "certifiedConsignment",
                  "vd:certifiedConsignment,omitempty"),
      meta::field("Authentication", &T::Authentication, "authentication", "vd:authentication,omitempty"),
      meta::field("ReferencedDocuments", &T::ReferencedDocuments, "referencedDocument",
                  "vd:referencedDocument,omitempty"),
      meta::field("StatusChange", &T::StatusChange, "statusChange", "vd:statusChange,omitempty"));
}

// Holds nothing but a uuid; its describe gives the key uuid and no prefixed key.
struct UUIDGroup {
  std::string UUID;
};
constexpr auto describe(meta::Tag<UUIDGroup>) {
  return meta::record<UUIDGroup>("", meta::field("UUID", &UUIDGroup::UUID, "uuid"));
}

// An entry of an enterprise's stock journal. EnterpriseGUID names the own
// enterprise whose bucket holds it; the embedded GUID is its key there.
struct StockEntry : UUIDGUID {
  std::string EnterpriseGUID;
  std::string ExpiryDate;
  std::string DateOfProduction;
  bool Active = false;
  bool Last = false;
  // Status is a number here, while VetDocument keeps its statuses as strings.
  int32_t Status = 0;
  VeskTime CreateDate;
  VeskTime UpdateDate;
  std::string EntryNumber;
  models::Batch Batch;
  // The member VetDocument is a UUIDGroup, so a stock entry holds only the document's uuid; inside
  // StockEntry the name VetDocument means this member, and the document type must be written
  // models::VetDocument.
  UUIDGroup VetDocument;
};
constexpr auto describe(meta::Tag<StockEntry>) {
  using T = StockEntry;
  // The embedded UUIDGUID fields follow the three fields that have no keys; of the rest, only
  // Batch has a prefixed key, vd:batch, and it has no omitempty.
  return meta::record<T>(
      "StockEntry", meta::field("EnterpriseGUID", &T::EnterpriseGUID), meta::field("ExpiryDate", &T::ExpiryDate),
      meta::field("DateOfProduction", &T::DateOfProduction), meta::embed<T, UUIDGUID>("UUIDGUID"),
      meta::field("Active", &T::Active, "active"), meta::field("Last", &T::Last, "last"),
      meta::field("Status", &T::Status, "status"), meta::field("CreateDate", &T::CreateDate, "createDate"),
      meta::field("UpdateDate", &T::UpdateDate, "updateDate"),
      meta::field("EntryNumber", &T::EntryNumber, "entryNumber"),
      meta::field("Batch", &T::Batch, "batch", "vd:batch"), meta::field("VetDocument", &T::VetDocument, "vetDocument"));
}

}  // namespace vesk::models
