/*
 * Writes each catalog record type as an XML element through XmlOut, one child element per field,
 * in a fixed order. Each WriteRecord opens and closes the element named by its caller. Nested
 * parts such as references, addresses and sub-objects are wrapped in an XmlOut::Group that lives
 * for the duration of their fields. Most record writers start with WriteHead's shared versioning
 * fields and then add their own. The order of the calls is the order of the elements in the
 * output, so moving a line moves its element.
 */
#include "sandbox/catalog_xml.h"

namespace vesk::sandbox {
namespace {

// The head every catalog record begins with.
void WriteHead(XmlOut& w, const models::UGALSCUN& r) {
  w.Text("bs:uuid", r.UUID);
  w.Text("bs:guid", r.GUID);
  w.Flag("bs:active", r.Active);
  w.Flag("bs:last", r.Last);
  w.Text("bs:status", r.Status);
  w.Time("bs:createDate", r.CreateDate);
  w.Time("bs:updateDate", r.UpdateDate);
  // dt:name follows the bs: fields, so in every record using this head the name comes right after
  // the versioning fields and before the record's own fields.
  w.Text("dt:name", r.Name);
}

// The fields of an address; a business entity's juridical address has the
// same ones in a record of its own.
template <class A>
void WriteAddressFields(XmlOut& w, std::string_view name, const A& a) {
  // The group lives for the whole function, so every field below is nested in `name`. A only needs
  // Address's member names, which lets a differently typed juridical address use the same writer.
  XmlOut::Group g(w, name);
  // Each place reference becomes its own element holding uuid, guid and name.
  WriteNamedRef(w, "dt:country", a.Country);
  WriteNamedRef(w, "dt:region", a.Region);
  WriteNamedRef(w, "dt:district", a.District);
  WriteNamedRef(w, "dt:locality", a.Locality);
  WriteNamedRef(w, "dt:subLocality", a.SubLocality);
  WriteNamedRef(w, "dt:street", a.Street);
  w.Text("dt:house", a.House);
  w.Text("dt:building", a.Building);
  w.Text("dt:room", a.Room);
  w.Text("dt:postIndex", a.PostIndex);
  w.Text("dt:postBox", a.PostBox);
  w.Text("dt:additionalInfo", a.AdditionalInfo);
  w.Text("dt:addressView", a.AddressView);
}

}  // namespace

void WriteRef(XmlOut& w, std::string_view name, const models::UUIDGUID& r) {
  XmlOut::Group g(w, name);
  w.Text("bs:uuid", r.UUID);
  w.Text("bs:guid", r.GUID);
}

void WriteNamedRef(XmlOut& w, std::string_view name, const models::UUIDGUIDName& r) {
  XmlOut::Group g(w, name);
  w.Text("bs:uuid", r.UUID);
  w.Text("bs:guid", r.GUID);
  w.Text("dt:name", r.Name);
}

// The non-template entry point for a plain models::Address; it writes the same elements as the
// juridical address.
void WriteAddress(XmlOut& w, std::string_view name, const models::Address& a) { WriteAddressFields(w, name, a); }

void WriteRecord(XmlOut& w, std::string_view name, const models::BusinessEntity& r) {
  // Open and Close bracket the whole record, so the nested groups below end up as children of
  // `name`.
  w.Open(name);
  WriteHead(w, r);
  w.Text("bs:previous", r.Previous);
  w.Text("bs:next", r.Next);
  w.Int("dt:type", r.Type);
  {
    // The braces end `form` before dt:fullName, so the fields after it are siblings of
    // dt:incorporationForm, not its children.
    XmlOut::Group form(w, "dt:incorporationForm");
    w.Text("bs:uuid", r.IncorporationForm.UUID);
    w.Text("dt:name", r.IncorporationForm.Name);
    w.Text("dt:code", r.IncorporationForm.Code);
    w.Text("dt:shortName", r.IncorporationForm.ShortName);
  }
  w.Text("dt:fullName", r.FullName);
  w.Text("dt:inn", r.INN);
  w.Text("dt:kpp", r.KPP);
  w.Text("dt:ogrn", r.OGRN);
  // The juridical address goes through the template because its type is not models::Address.
  WriteAddressFields(w, "dt:juridicalAddress", r.JuridicalAddress);
  w.Close(name);
}

void WriteRecord(XmlOut& w, std::string_view name, const models::Enterprise& r) {
  w.Open(name);
  // Enterprise writes the same head fields as WriteHead, inline and in the same order, and has no
  // bs:previous or bs:next.
  w.Text("bs:uuid", r.UUID);
  w.Text("bs:guid", r.GUID);
  w.Flag("bs:active", r.Active);
  w.Flag("bs:last", r.Last);
  w.Text("bs:status", r.Status);
  w.Time("bs:createDate", r.CreateDate);
  w.Time("bs:updateDate", r.UpdateDate);
  w.Text("dt:name", r.Name);
  w.Int("dt:type", r.Type);
  // One list element per entry.
  for (const models::NumberItem& n : Entries(r.NumberList)) {
    // Every entry repeats the dt:numberList element with one number inside; an empty list writes
    // no element.
    w.Open("dt:numberList");
    w.Text("dt:enterpriseNumber", n.EnterpriseNumber);
    w.Close("dt:numberList");
  }
  WriteAddress(w, "dt:address", r.Address);
  for (const models::Activity& a : Entries(r.ActivityList)) {
    w.Open("dt:activityList");
    w.Text("dt:name", a.Name);
    w.Close("dt:activityList");
  }
  {
    XmlOut::Group owner(w, "dt:owner");
    w.Text("bs:uuid", r.Owner.UUID);
    w.Text("bs:guid", r.Owner.GUID);
    // `address` is declared inside `owner`'s scope and is destroyed first, so dt:juridicalAddress
    // nests inside dt:owner and holds only addressView.
    XmlOut::Group address(w, "dt:juridicalAddress");
    w.Text("dt:addressView", r.Owner.JuridicalAddress.AddressView);
  }
  {
    XmlOut::Group registration(w, "dt:officialRegistration");
    {
      // This group ends before dt:kpp, so kpp is a child of dt:officialRegistration, not of
      // dt:businessEntity.
      XmlOut::Group entity(w, "dt:businessEntity");
      w.Text("dt:inn", r.OfficialRegistration.BusinessEntity.INN);
    }
    w.Text("dt:kpp", r.OfficialRegistration.KPP);
  }
  w.Text("dt:registryStatus", r.RegistryStatus);
  w.Close(name);
}

void WriteRecord(XmlOut& w, std::string_view name, const models::Country& r) {
  w.Open(name);
  WriteHead(w, r);
  w.Text("bs:previous", r.Previous);
  w.Text("dt:fullName", r.FullName);
  w.Text("dt:englishName", r.EnglishName);
  w.Text("dt:code", r.Code);
  w.Text("dt:code3", r.Code3);
  w.Close(name);
}

void WriteRecord(XmlOut& w, std::string_view name, const models::Region& r) {
  w.Open(name);
  WriteHead(w, r);
  w.Text("bs:previous", r.Previous);
  w.Text("dt:englishName", r.EnglishName);
  w.Text("dt:view", r.View);
  w.Text("dt:regionCode", r.RegionCode);
  w.Text("dt:type", r.Type);
  w.Text("dt:countryGuid", r.CountryGUID);
  w.Flag("dt:hasStreets", r.HasStreets);
  w.Close(name);
}

void WriteRecord(XmlOut& w, std::string_view name, const models::Unit& r) {
  w.Open(name);
  WriteHead(w, r);
  w.Text("bs:previous", r.Previous);
  w.Text("bs:next", r.Next);
  w.Text("dt:fullName", r.FullName);
  w.Text("dt:commonUnitGuid", r.CommonUnitGuid);
  w.Int("dt:factor", r.Factor);
  w.Close(name);
}

void WriteRecord(XmlOut& w, std::string_view name, const models::Purpose& r) {
  w.Open(name);
  WriteHead(w, r);
  w.Text("bs:previous", r.Previous);
  // The service spells this one with a capital letter.
  w.Text("bs:Next", r.Next);
  w.Close(name);
}

}  // namespace vesk::sandbox
