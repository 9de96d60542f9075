/*
 * Writes veterinary documents and stock entries as nested XmlOut elements in a fixed order. Each
 * anonymous helper writes one part: a party, a transport, a route point, dates, a batch, a package
 * or a laboratory research. The two public writers compose these parts, and stock entries reuse
 * the same batch writer. Single nested elements are XmlOut::Group objects bounded by C++ blocks,
 * so a block's closing brace ends its element. Repeated elements use explicit Open and Close
 * pairs. Optional lists are walked through Entries or checked for presence and emptiness first.
 */
#include "sandbox/document_xml.h"

#include "sandbox/catalog_xml.h"

namespace vesk::sandbox {
namespace {

// A party is written as its business entity, then its enterprise, then its global id.
void WriteParty(XmlOut& w, std::string_view name, const models::ConsignorConsignee& p) {
  XmlOut::Group g(w, name);
  WriteRef(w, "dt:businessEntity", p.BusinessEntity);
  WriteRef(w, "dt:enterprise", p.Enterprise);
  w.Text("dt:globalID", p.GlobalId);
}

void WriteTransport(XmlOut& w, std::string_view name, const models::TransportInfo& t) {
  XmlOut::Group g(w, name);
  w.Text("vd:transportType", t.TransportType);
  // This group stays open to the end of the function, so all six number fields land inside
  // vd:transportNumber after vd:transportType.
  XmlOut::Group number(w, "vd:transportNumber");
  w.Text("vd:containerNumber", t.TransportNumber.ContainerNumber);
  w.Text("vd:wagonNumber", t.TransportNumber.WagonNumber);
  w.Text("vd:vehicleNumber", t.TransportNumber.VehicleNumber);
  w.Text("vd:trailerNumber", t.TransportNumber.TrailerNumber);
  w.Text("vd:shipName", t.TransportNumber.ShipName);
  w.Text("vd:flightNumber", t.TransportNumber.FlightNumber);
}

// Uses Open and Close rather than a group because route points repeat inside vd:shipmentRoute.
void WriteRoutePoint(XmlOut& w, const models::RoutePoint& p) {
  w.Open("vd:routePoint");
  w.Text("bs:uuid", p.UUID);
  w.Text("vd:sqnId", p.SqnId);
  {
    XmlOut::Group location(w, "vd:location");
    w.Text("dt:name", p.Location.Name);
    WriteAddress(w, "dt:address", p.Location.Address);
  }
  w.Flag("vd:transshipment", p.Transhipment);
  WriteTransport(w, "vd:nextTransport", p.NextTransport);
  w.Close("vd:routePoint");
}

// Each date is four integer children; the hour is written too.
void WriteDate(XmlOut& w, std::string_view name, const models::VeskDateYearMonthDay& d) {
  XmlOut::Group g(w, name);
  w.Int("dt:year", d.Year);
  w.Int("dt:month", d.Month);
  w.Int("dt:day", d.Day);
  w.Int("dt:hour", d.Hour);
}

// The second date and the informal text follow the first date in this order.
void WriteBatchDate(XmlOut& w, std::string_view name, const models::VeskDateFirstSecond& d) {
  XmlOut::Group g(w, name);
  WriteDate(w, "vd:firstDate", d.FirstDate);
  WriteDate(w, "vd:secondDate", d.SecondDate);
  w.Text("vd:informalDate", d.InformalDate);
}

// A named reference with the global id of its kind.
void WriteGlobalRef(XmlOut& w, std::string_view name, const models::NamedGlobalID& r) {
  XmlOut::Group g(w, name);
  w.Text("bs:uuid", r.UUID);
  w.Text("bs:guid", r.GUID);
  w.Text("dt:name", r.Name);
  w.Text("dt:globalID", r.GlobalID);
}

void WritePackage(XmlOut& w, const models::Package& p) {
  w.Open("dt:package");
  w.Text("dt:level", p.Level);
  WriteGlobalRef(w, "dt:packingType", p.PackingType);
  w.Int("dt:quantity", p.Quantity);
  w.Number("dt:volume", p.Volume);
  // Each product mark becomes its own dt:productMarks element, with the mark's class as the
  // "class" attribute and its value as text.
  for (const models::ProductMark& m : Entries(p.ProductMarks)) {
    w.Element("dt:productMarks", {{"class", m.Class}}, m.Value);
  }
  w.Close("dt:package");
}

void WriteBatch(XmlOut& w, const models::Batch& b) {
  XmlOut::Group g(w, "vd:batch");
  w.Text("vd:productType", b.ProductType);
  WriteRef(w, "vd:product", b.Product);
  WriteRef(w, "vd:subProduct", b.SubProduct);
  {
    XmlOut::Group item(w, "vd:productItem");
    w.Text("bs:uuid", b.ProductItem.UUID);
    w.Text("bs:guid", b.ProductItem.GUID);
    w.Text("dt:name", b.ProductItem.Name);
    w.Text("dt:globalID", b.ProductItem.GlobalId);
    w.Text("dt:code", b.ProductItem.Code);
    XmlOut::Group packaging(w, "dt:packaging");
    WriteGlobalRef(w, "dt:packagingType", b.ProductItem.Packaging.PackagingType);
    w.Int("dt:quantity", b.ProductItem.Packaging.Quantity);
    w.Number("dt:volume", b.ProductItem.Packaging.Volume);
    WriteNamedRef(w, "dt:unit", b.ProductItem.Packaging.Unit);
  }
  w.Number("vd:volume", b.Volume);
  WriteRef(w, "vd:unit", b.Unit);
  WriteBatchDate(w, "vd:dateOfProduction", b.DateOfProduction);
  WriteBatchDate(w, "vd:expiryDate", b.ExpiryDate);
  // Each batch id is a separate vd:batchID element.
  for (const std::string& id : Entries(b.BatchID)) w.Element("vd:batchID", id);
  w.Flag("vd:perishable", b.Perishable);
  {
    // The origin repeats the product item without packaging, then names the country and one
    // vd:producer element per producer, each with its enterprise and role.
    XmlOut::Group origin(w, "vd:origin");
    {
      XmlOut::Group item(w, "vd:productItem");
      w.Text("bs:uuid", b.Origin.ProductItem.UUID);
      w.Text("bs:guid", b.Origin.ProductItem.GUID);
      w.Text("dt:name", b.Origin.ProductItem.Name);
      w.Text("dt:globalID", b.Origin.ProductItem.GlobalId);
      w.Text("dt:code", b.Origin.ProductItem.Code);
    }
    WriteNamedRef(w, "vd:country", b.Origin.Country);
    for (const models::Producer& p : Entries(b.Origin.Producer)) {
      w.Open("vd:producer");
      WriteRef(w, "dt:enterprise", p.Enterprise);
      w.Text("dt:role", p.Role);
      w.Close("vd:producer");
    }
  }
  w.Flag("vd:lowGradeCargo", b.LowGradeCargo);
  // The package list wrapper is written only when the list is present and not empty.
  if (b.PackageList.Package && !b.PackageList.Package->empty()) {
    w.Open("vd:packageList");
    for (const models::Package& p : *b.PackageList.Package) WritePackage(w, p);
    w.Close("vd:packageList");
  }
  WriteRef(w, "vd:owner", b.Owner);
}

// Operator, referenced document and indicator each wrap a single child element.
void WriteResearch(XmlOut& w, const models::LaboratoryResearch& r) {
  w.Open("vd:laboratoryResearch");
  w.Text("vd:ID", r.ID);
  w.Text("vd:type", r.Type);
  w.Time("vd:actualDateTime", r.ActualDateTime);
  {
    XmlOut::Group op(w, "vd:operator");
    w.Text("dt:name", r.Operator.Name);
  }
  {
    XmlOut::Group doc(w, "vd:referencedDocument");
    w.Text("vd:type", r.ReferencedDocument.Type);
  }
  w.Text("vd:expertiseID", r.ExpertiseID);
  {
    XmlOut::Group indicator(w, "vd:indicator");
    w.Text("dt:name", r.Indicator.Name);
  }
  w.Text("vd:result", r.Result);
  w.Text("vd:conclusion", r.Conclusion);
  w.Close("vd:laboratoryResearch");
}

}  // namespace

// Writes the header fields, then the consignment, the authentication, the referenced documents and
// the status change.
void WriteVetDocument(XmlOut& w, std::string_view name, const models::VetDocument& d) {
  w.Open(name);
  w.Text("bs:uuid", d.UUID);
  w.Text("vd:issueDate", d.IssueDate);
  w.Text("vd:vetDForm", d.VetDForm);
  w.Text("vd:vetDType", d.VetDType);
  w.Text("vd:vetDStatus", d.VetDStatus);
  w.Time("vd:lastUpdateDate", d.LastUpdateDate);
  {
    const models::CertifiedConsignment& c = d.CertifiedConsignment;
    XmlOut::Group consignment(w, "vd:certifiedConsignment");
    WriteParty(w, "vd:consignor", c.Consignor);
    WriteParty(w, "vd:consignee", c.Consignee);
    WriteRef(w, "vd:broker", c.Broker);
    WriteTransport(w, "vd:transportInfo", c.TransportInfo);
    w.Text("vd:transportStorageType", c.TransportStorageType);
    // The route wrapper is written only for a present, non-empty route.
    if (c.ShipmentRoute && !c.ShipmentRoute->empty()) {
      w.Open("vd:shipmentRoute");
      for (const models::RoutePoint& p : *c.ShipmentRoute) WriteRoutePoint(w, p);
      w.Close("vd:shipmentRoute");
    }
    WriteBatch(w, c.Batch);
  }
  {
    const models::Authentication& a = d.Authentication;
    XmlOut::Group authentication(w, "vd:authentication");
    WriteRef(w, "vd:purpose", a.Purpose);
    w.Flag("vd:cargoInspected", a.CargoInspected);
    w.Text("vd:cargoExpertized", a.CargoExpertized);
    w.Text("vd:locationProsperity", a.LocationProsperity);
    w.Text("vd:specialMarks", a.SpecialMarks);
    // Each laboratory research is a repeated element inside vd:authentication.
    for (const models::LaboratoryResearch& r : Entries(a.LaboratoryResearches)) WriteResearch(w, r);
  }
  // Referenced documents are repeated children of the document itself, after vd:authentication.
  for (const models::ReferencedDocument& r : Entries(d.ReferencedDocuments)) {
    w.Open("vd:referencedDocument");
    w.Text("vd:issueSeries", r.IssueSeries);
    w.Text("vd:issueNumber", r.IssueNumber);
    w.Text("vd:issueDate", r.IssueDate);
    w.Text("vd:type", r.Type);
    w.Text("vd:relationshipType", r.RelationshipType);
    w.Close("vd:referencedDocument");
  }
  {
    const models::StatusChange& s = d.StatusChange;
    XmlOut::Group change(w, "vd:statusChange");
    w.Text("vd:status", s.Status);
    {
      XmlOut::Group person(w, "vd:specifiedPerson");
      w.Text("vd:fio", s.SpecifiedPerson.FIO);
      w.Text("vd:workEmail", s.SpecifiedPerson.WorkEmail);
      XmlOut::Group organization(w, "vd:organization");
      w.Text("vd:name", s.SpecifiedPerson.Organization.Name);
      XmlOut::Group address(w, "dt:address");
      WriteNamedRef(w, "dt:region", s.SpecifiedPerson.Organization.Address.Region);
    }
    w.Time("vd:actualDateTime", s.ActualDateTime);
  }
  w.Close(name);
}

void WriteStockEntry(XmlOut& w, std::string_view name, const models::StockEntry& e) {
  w.Open(name);
  w.Text("bs:uuid", e.UUID);
  w.Text("bs:guid", e.GUID);
  w.Flag("vd:active", e.Active);
  w.Flag("vd:last", e.Last);
  w.Int("vd:status", e.Status);
  w.Time("vd:createDate", e.CreateDate);
  w.Time("vd:updateDate", e.UpdateDate);
  w.Text("vd:entryNumber", e.EntryNumber);
  WriteBatch(w, e.Batch);
  {
    // The stock entry names its veterinary document by uuid alone.
    XmlOut::Group document(w, "vd:vetDocument");
    w.Text("bs:uuid", e.VetDocument.UUID);
  }
  w.Close(name);
}

}  // namespace vesk::sandbox
