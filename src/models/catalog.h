// Entries of the six reference catalogs and the pages of their list answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"

namespace vesk::models {

// A group with an empty record name that is read from and written to the elements named in each
// field's third argument. It is built with the three-argument field, so none of its fields carries
// a prefixed XML annotation.
struct IncorporationForm {
  std::string UUID;
  std::string Name;
  std::string Code;
  std::string ShortName;
};
// Found by argument-dependent lookup through meta::Tag. The order of the arguments is the order
// every serialiser visits the fields in, so reordering them reorders the JSON keys and the XML
// elements.
constexpr auto describe(meta::Tag<IncorporationForm>) {
  using T = IncorporationForm;
  return meta::record<T>("", meta::field("UUID", &T::UUID, "uuid"), meta::field("Name", &T::Name, "name"),
                         meta::field("Code", &T::Code, "code"), meta::field("ShortName", &T::ShortName, "shortName"));
}

// The six place levels are UUIDGUIDName groups, each nested under its own element. The house,
// building, room, post and view parts are plain strings.
struct JuridicalAddress {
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
  std::string AddressView;
  std::string AdditionalInfo;
};
// The field order follows the struct, from country down to street and then the house-level
// strings.
constexpr auto describe(meta::Tag<JuridicalAddress>) {
  using T = JuridicalAddress;
  return meta::record<T>(
      "", meta::field("Country", &T::Country, "country"), meta::field("Region", &T::Region, "region"),
      meta::field("District", &T::District, "district"), meta::field("Locality", &T::Locality, "locality"),
      meta::field("SubLocality", &T::SubLocality, "subLocality"), meta::field("Street", &T::Street, "street"),
      meta::field("House", &T::House, "house"), meta::field("Building", &T::Building, "building"),
      meta::field("Room", &T::Room, "room"), meta::field("PostIndex", &T::PostIndex, "postIndex"),
      meta::field("PostBox", &T::PostBox, "postBox"), meta::field("AddressView", &T::AddressView, "addressView"),
      meta::field("AdditionalInfo", &T::AdditionalInfo, "additionalInfo"));
}

// Inherits UGALSCUN and also embeds it as the first entry of its description, so the base fields
// come before Previous in every serialised form. meta::embed's static_assert stops compilation if
// the inheritance is removed.
struct BusinessEntity : UGALSCUN {
  std::string Previous;  // uuid of the previous version
  std::string Next;      // uuid of the next version
  // Kept as a raw integer that is zero until a value is set.
  int32_t Type = 0;
  // Qualified with models:: because the member has the same name as its type, and the plain name
  // would denote the member inside the struct.
  models::IncorporationForm IncorporationForm;
  std::string FullName;
  std::string INN;
  std::string KPP;
  std::string OGRN;
  models::JuridicalAddress JuridicalAddress;
};
// BusinessEntity and UGALSCUN are the names the serialisers see for the record and for the embed.
// The embed is named after the type it brings in.
constexpr auto describe(meta::Tag<BusinessEntity>) {
  using T = BusinessEntity;
  return meta::record<T>("BusinessEntity", meta::embed<T, UGALSCUN>("UGALSCUN"),
                         meta::field("Previous", &T::Previous, "previous"), meta::field("Next", &T::Next, "next"),
                         meta::field("Type", &T::Type, "type"),
                         meta::field("IncorporationForm", &T::IncorporationForm, "incorporationForm"),
                         meta::field("FullName", &T::FullName, "fullName"), meta::field("INN", &T::INN, "inn"),
                         meta::field("KPP", &T::KPP, "kpp"), meta::field("OGRN", &T::OGRN, "ogrn"),
                         meta::field("JuridicalAddress", &T::JuridicalAddress, "juridicalAddress"));
}

// Wraps one number in a record, so a number list is a list of groups, each with its own
// enterprise-number element.
struct NumberItem {
  std::string EnterpriseNumber;
};
constexpr auto describe(meta::Tag<NumberItem>) {
  using T = NumberItem;
  return meta::record<T>("", meta::field("EnterpriseNumber", &T::EnterpriseNumber, "enterpriseNumber"));
}

// Holds only an INN, so inside OfficialRegistration the business entity is read and written as a
// group with a single inn element.
struct InnGroup {
  std::string INN;
};
constexpr auto describe(meta::Tag<InnGroup>) {
  return meta::record<InnGroup>("", meta::field("INN", &InnGroup::INN, "inn"));
}

struct OfficialRegistration {
  // Named BusinessEntity but typed InnGroup, so only the INN of the registering entity is carried.
  InnGroup BusinessEntity;
  std::string KPP;
};
constexpr auto describe(meta::Tag<OfficialRegistration>) {
  using T = OfficialRegistration;
  return meta::record<T>("", meta::field("BusinessEntity", &T::BusinessEntity, "businessEntity"),
                         meta::field("KPP", &T::KPP, "kpp"));
}

// An enterprise (activity location). Its head fields are those of UGALSCUN,
// declared here directly rather than embedded.
struct Enterprise {
  std::string UUID;
  std::string GUID;
  bool Active = false;
  bool Last = false;
  std::string Status;
  VeskTime CreateDate;
  VeskTime UpdateDate;
  std::string Name;
  int32_t Type = 0;
  // The optional tells a list that is absent apart from one that is present but empty.
  std::optional<std::vector<NumberItem>> NumberList;
  models::Address Address;
  std::optional<std::vector<Activity>> ActivityList;
  models::Owner Owner;
  models::OfficialRegistration OfficialRegistration;
  std::string RegistryStatus;
};
constexpr auto describe(meta::Tag<Enterprise>) {
  using T = Enterprise;
  // Lists the head fields one by one instead of using meta::embed. Enterprise does not inherit
  // UGALSCUN, so embed's static_assert would reject it.
  return meta::record<T>(
      "Enterprise", meta::field("UUID", &T::UUID, "uuid"), meta::field("GUID", &T::GUID, "guid"),
      meta::field("Active", &T::Active, "active"), meta::field("Last", &T::Last, "last"),
      meta::field("Status", &T::Status, "status"), meta::field("CreateDate", &T::CreateDate, "createDate"),
      meta::field("UpdateDate", &T::UpdateDate, "updateDate"), meta::field("Name", &T::Name, "name"),
      meta::field("Type", &T::Type, "type"), meta::field("NumberList", &T::NumberList, "numberList"),
      meta::field("Address", &T::Address, "address"), meta::field("ActivityList", &T::ActivityList, "activityList"),
      meta::field("Owner", &T::Owner, "owner"),
      meta::field("OfficialRegistration", &T::OfficialRegistration, "officialRegistration"),
      meta::field("RegistryStatus", &T::RegistryStatus, "registryStatus"));
}

// Another UGALSCUN descendant. Code and Code3 are kept as strings, with no length check here.
struct Country : UGALSCUN {
  std::string Previous;
  std::string FullName;
  std::string EnglishName;
  std::string Code;
  std::string Code3;
};
constexpr auto describe(meta::Tag<Country>) {
  using T = Country;
  return meta::record<T>("Country", meta::embed<T, UGALSCUN>("UGALSCUN"),
                         meta::field("Previous", &T::Previous, "previous"),
                         meta::field("FullName", &T::FullName, "fullName"),
                         meta::field("EnglishName", &T::EnglishName, "englishName"),
                         meta::field("Code", &T::Code, "code"), meta::field("Code3", &T::Code3, "code3"));
}

struct Region : UGALSCUN {
  std::string Previous;
  std::string EnglishName;
  std::string View;
  std::string RegionCode;
  std::string Type;
  // Its XML name is countryGuid, spelled with a lower-case uid.
  std::string CountryGUID;
  bool HasStreets = false;
};
constexpr auto describe(meta::Tag<Region>) {
  using T = Region;
  return meta::record<T>("Region", meta::embed<T, UGALSCUN>("UGALSCUN"),
                         meta::field("Previous", &T::Previous, "previous"),
                         meta::field("EnglishName", &T::EnglishName, "englishName"),
                         meta::field("View", &T::View, "view"), meta::field("RegionCode", &T::RegionCode, "regionCode"),
                         meta::field("Type", &T::Type, "type"),
                         meta::field("CountryGUID", &T::CountryGUID, "countryGuid"),
                         meta::field("HasStreets", &T::HasStreets, "hasStreets"));
}

// Carries both the Previous and Next version links, plus a Factor that defaults to zero.
struct Unit : UGALSCUN {
  std::string Previous;
  std::string Next;
  std::string FullName;
  std::string CommonUnitGuid;
  int32_t Factor = 0;
};
constexpr auto describe(meta::Tag<Unit>) {
  using T = Unit;
  return meta::record<T>("Unit", meta::embed<T, UGALSCUN>("UGALSCUN"),
                         meta::field("Previous", &T::Previous, "previous"), meta::field("Next", &T::Next, "next"),
                         meta::field("FullName", &T::FullName, "fullName"),
                         meta::field("CommonUnitGuid", &T::CommonUnitGuid, "commonUnitGuid"),
                         meta::field("Factor", &T::Factor, "factor"));
}

// Purpose reads Next from an element spelled "Next", with a capital N, as the
// remote schema names it for purposes.
struct Purpose : UGALSCUN {
  // Unlike Unit, it has no FullName or Factor; only the two version links follow the embedded
  // head.
  std::string Previous;
  std::string Next;
};
constexpr auto describe(meta::Tag<Purpose>) {
  using T = Purpose;
  return meta::record<T>("Purpose", meta::embed<T, UGALSCUN>("UGALSCUN"),
                         meta::field("Previous", &T::Previous, "previous"), meta::field("Next", &T::Next, "Next"));
}

}  // namespace vesk::models
