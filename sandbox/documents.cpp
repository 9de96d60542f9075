/*
 * Builds an enterprise's n-th veterinary document or stock entry from the dataset seed, with no
 * stored state. Each record has a DocumentDraws keyed by seed, record kind and record id. Every
 * choice it makes is a hash of those with a fixed salt, so a record depends only on them and the
 * dataset's catalogs. MakeVetDocument fills the consignment, a route, a batch, a laboratory
 * research and two referenced documents. MakeStockEntry shares MakeBatch and names the document
 * place with its own id. FindDocument and FindStockEntry map a UUID back through FindPlace.
 */
#include "sandbox/documents.h"

#include <array>
#include <string>
#include <string_view>

#include "sandbox/generate.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/ids.h"
#include "sandbox/time_form.h"
#include "sandbox/words.h"

namespace vesk::sandbox {
namespace {

using std::string;
using std::string_view;

struct Product {
  string_view name, sub, item;
  string_view type;  // the product type code
};
// The index drawn into this table also serves as the place number of the product, subproduct, item
// and packing references.
constexpr std::array<Product, 8> kProducts = {{
    {"Мясо и мясопродукты", "Говядина", "Говядина охлаждённая полутуши", "1"},
    {"Мясо и мясопродукты", "Свинина", "Свинина замороженная блочная", "1"},
    {"Молоко и молочные продукты", "Молоко", "Молоко сырое коровье", "3"},
    {"Молоко и молочные продукты", "Сыры", "Сыр полутвёрдый «Российский»", "3"},
    {"Рыба и морепродукты", "Рыба мороженая", "Минтай мороженый потрошёный", "4"},
    {"Птица и птицепродукты", "Мясо птицы", "Тушки цыплят-бройлеров охлаждённые", "1"},
    {"Яйца и яйцепродукты", "Яйцо куриное", "Яйцо куриное столовое С1", "5"},
    {"Корма и кормовые добавки", "Комбикорм", "Комбикорм для свиней ПК-55", "6"},
}};
constexpr std::array<string_view, 4> kStorage = {"FROZEN", "CHILLED", "COOLED", "VENTILATED"};
constexpr std::array<string_view, 4> kForms = {"LIC1", "LIC2", "CERTCU1", "LIC3"};
constexpr std::array<string_view, 6> kPersons = {"Иванов Иван Иванович",    "Петрова Анна Сергеевна",
                                                 "Сидоров Пётр Алексеевич", "Кузнецова Мария Олеговна",
                                                 "Смирнов Дмитрий Юрьевич", "Волкова Елена Викторовна"};
constexpr std::array<string_view, 3> kPackings = {"Коробка", "Мешок", "Ящик"};
constexpr std::array<string_view, 3> kIndicators = {"Сальмонеллы", "Листерии", "КМАФАнМ"};

// Salts of the draws of one record.
enum DocumentDraw : uint64_t { kProductDrawn = 1, kPartner, kDayDrawn, kVolume, kPerson, kNumber, kStorageDrawn, kFormDrawn };

class DocumentDraws {
 public:
  DocumentDraws(const Dataset& d, Place kind, uint64_t id) : seed_(d.seed), kind_(static_cast<uint64_t>(kind)), id_(id) {}
  // The kind fills the top eight bits of the second hash input and the id the bits below.
  uint64_t operator()(DocumentDraw what) const { return Hash(seed_, kind_ << 56 | id_, what); }
  // n must not be zero. Callers pass table sizes or n - 1 only after Partner has ruled out n <= 1.
  uint64_t In(DocumentDraw what, uint64_t n) const { return (*this)(what) % n; }

 private:
  uint64_t seed_, kind_, id_;
};

// Counts days from the fixed starting date written in this call, at the given hour and
// kZoneOffset.
models::VeskTime Day(uint64_t day, int hour) {
  return models::VeskTime::Date(2025, 1, 1 + static_cast<int64_t>(day), hour, 0, 0, 0, kZoneOffset);
}

models::VeskDateYearMonthDay YMD(const models::VeskTime& t) {
  const auto p = t.Parts();
  return {static_cast<int32_t>(p.year), p.month, p.day, p.hour};
}

// Keeps the first ten characters of TimeText.
string IsoDate(const models::VeskTime& t) { return TimeText(t).substr(0, 10); }

// A production date as people write it when they know only the season.
string InformalDate(const models::VeskTime& t) {
  constexpr std::array<string_view, 4> kQuarters = {"I", "II", "III", "IV"};
  const auto p = t.Parts();
  // The month picks the quarter: month 8 gives (8 - 1) / 3 = 2, which is "III".
  return string(kQuarters[static_cast<size_t>((p.month - 1) / 3)]) + " квартал " + std::to_string(p.year) + " г.";
}

// The enterprise and its owner as a party of a consignment.
models::ConsignorConsignee Party(const Dataset& d, uint64_t enterprise) {
  models::ConsignorConsignee p;
  Refer(d, Catalog::kEnterprises, enterprise, p.Enterprise);
  Refer(d, Catalog::kBusinessEntities, OwnerOf(d, enterprise), p.BusinessEntity);
  // Enterprise 7 gets the global id "461000000007".
  p.GlobalId = "46" + std::to_string(1'000'000'000 + enterprise);
  return p;
}

// A partner enterprise other than `enterprise`, when there is one.
uint64_t Partner(const Dataset& d, uint64_t enterprise, const DocumentDraws& draw) {
  const uint64_t n = d.size(Catalog::kEnterprises);
  if (n <= 1) return enterprise;
  // Adds a step from 1 to n - 1 and wraps modulo n, so for an enterprise below n the result is
  // never the enterprise itself. With 5 enterprises, enterprise 0 and 1 drawn, the result is (0 +
  // 1 + 1) % 5 = 2.
  return (enterprise + 1 + draw.In(kPartner, n - 1)) % n;
}

models::NamedRef UnitRef(const Dataset& d, uint64_t unit) {
  models::NamedRef u;
  const uint64_t units = d.size(Catalog::kUnits);
  // The unit number wraps to the catalog size, and becomes 0 when the catalog is empty; the name
  // wraps separately to the word list.
  unit = units == 0 ? 0 : unit % units;
  u.GUID = RecordGuid(d, Catalog::kUnits, unit);
  u.UUID = RecordUuid(d, Catalog::kUnits, unit, 0);
  u.Name = string(words::kUnits[unit % words::kUnits.size()].name);
  return u;
}

models::Batch MakeBatch(const Dataset& d, const DocumentDraws& draw, uint64_t enterprise, uint64_t id) {
  const uint64_t pi = draw.In(kProductDrawn, kProducts.size());
  const Product& p = kProducts[pi];
  models::Batch b;
  b.ProductType = string(p.type);
  b.Product.UUID = PlaceUuid(d, Place::kProduct, pi);
  b.Product.GUID = PlaceGuid(d, Place::kProduct, pi);
  b.SubProduct.UUID = PlaceUuid(d, Place::kSubProduct, pi);
  b.SubProduct.GUID = PlaceGuid(d, Place::kSubProduct, pi);
  ReferPlace(d, Place::kProductItem, pi, p.item, b.ProductItem);
  b.ProductItem.GlobalId = "46" + std::to_string(2'000'000'000 + pi);
  b.ProductItem.Code = "ART-" + std::to_string(100 + pi);
  ReferPlace(d, Place::kPacking, pi % kPackings.size(), kPackings[pi % kPackings.size()],
             b.ProductItem.Packaging.PackagingType);
  b.ProductItem.Packaging.PackagingType.GlobalID = "BX";
  b.ProductItem.Packaging.Quantity = 10;
  b.ProductItem.Packaging.Volume = 2.5f;
  b.ProductItem.Packaging.Unit = UnitRef(d, 0);
  // 1 to 2000 quarters gives volumes from 0.25 to 500.
  b.Volume = static_cast<float>(1 + draw.In(kVolume, 2000)) / 4;  // quarters: exact in single precision
  const models::NamedRef unit = UnitRef(d, 0);
  b.Unit.UUID = unit.UUID;
  b.Unit.GUID = unit.GUID;
  // Uses the same salt as the caller's draw for the same record, so the production day equals the
  // document's issue day.
  const uint64_t day = draw.In(kDayDrawn, 300);
  const uint64_t n = PlaceOfRecord(id).n;
  b.DateOfProduction.FirstDate = YMD(Day(day, 8));
  // The record number, not a draw, decides the dates. n = 3, 8, 13 and so on also get an informal
  // date. Even n get an expiry range of 30 to 60 days, and odd n a single expiry at 45 days.
  if (n % 5 == 3) b.DateOfProduction.InformalDate = InformalDate(Day(day, 0));
  if (n % 2 == 0) {
    b.ExpiryDate.FirstDate = YMD(Day(day + 30, 0));
    b.ExpiryDate.SecondDate = YMD(Day(day + 60, 0));
  } else {
    b.ExpiryDate.FirstDate = YMD(Day(day + 45, 0));
  }
  b.BatchID = std::vector<string>{"П-" + std::to_string(id % 100000), "L" + std::to_string(draw(kNumber) % 1000000)};
  // Three of the four drawn values make the batch perishable.
  b.Perishable = draw.In(kStorageDrawn, 4) < 3;
  b.Origin.ProductItem.UUID = b.ProductItem.UUID;
  b.Origin.ProductItem.GUID = b.ProductItem.GUID;
  b.Origin.ProductItem.Name = b.ProductItem.Name;
  b.Origin.ProductItem.GlobalId = b.ProductItem.GlobalId;
  b.Origin.ProductItem.Code = b.ProductItem.Code;
  b.Origin.Country.GUID = RecordGuid(d, Catalog::kCountries, 0);
  b.Origin.Country.UUID = RecordUuid(d, Catalog::kCountries, 0, 0);
  b.Origin.Country.Name = string(words::kCountries[0].name);
  // Same salt and base as the document's partner, so for documents the producer is the consignor.
  const uint64_t producer = Partner(d, enterprise, draw);
  models::Producer made;
  made.Enterprise.GUID = RecordGuid(d, Catalog::kEnterprises, producer);
  made.Enterprise.UUID = RecordUuid(d, Catalog::kEnterprises, producer, 0);
  made.Role = "PRODUCER";
  b.Origin.Producer = std::vector<models::Producer>{made};
  b.LowGradeCargo = false;
  models::Package pack;
  pack.Level = "4";
  ReferPlace(d, Place::kPacking, pi % kPackings.size(), kPackings[pi % kPackings.size()], pack.PackingType);
  pack.PackingType.GlobalID = "BX";
  pack.Quantity = 1 + static_cast<int32_t>(draw.In(kVolume, 40));
  pack.Volume = 12.5f;
  pack.ProductMarks = std::vector<models::ProductMark>{{"BN", "П-" + std::to_string(id % 100000)}};
  b.PackageList.Package = std::vector<models::Package>{pack};
  Refer(d, Catalog::kBusinessEntities, OwnerOf(d, enterprise), b.Owner);
  return b;
}

// Point `sqn` of a route, at an enterprise; each point names the transport
// the goods leave it by, which differs from point to point.
models::RoutePoint Point(const Dataset& d, uint64_t id, int sqn, uint64_t enterprise, bool transhipment) {
  models::RoutePoint r;
  // sqn runs from 1 to 3, so id * 4 + sqn never reaches the next id's points.
  r.UUID = PlaceUuid(d, Place::kRoutePoint, id * 4 + static_cast<uint64_t>(sqn));
  r.SqnId = std::to_string(sqn);
  const models::Enterprise e = CurrentRecord<models::Enterprise>(d, enterprise);
  r.Location.Name = e.Name;
  r.Location.Address = e.Address;
  r.Transhipment = transhipment;
  r.NextTransport.TransportType = transhipment ? "2" : "1";
  models::TransportNumber& t = r.NextTransport.TransportNumber;
  // A transshipment point leaves by transport type "2" with a wagon number; the other points leave
  // by type "1" with vehicle and trailer numbers.
  if (transhipment) {
    t.WagonNumber = std::to_string(60000000 + id % 30000000);
  } else {
    t.VehicleNumber = "Е" + std::to_string(100 + (id + static_cast<uint64_t>(sqn)) % 900) + "КХ50";
    t.TrailerNumber = "ЕК" + std::to_string(1000 + id % 9000) + "50";
  }
  return r;
}

models::ReferencedDocument Waybill(const models::VetDocument& v, const DocumentDraws& draw) {
  models::ReferencedDocument w;
  w.IssueSeries = "ТН";
  w.IssueNumber = std::to_string(draw(kNumber) % 100000);
  w.IssueDate = v.IssueDate;
  w.Type = "1";
  w.RelationshipType = "1";
  return w;
}

// A document the consignment relates to (relationship type "6"), here the
// invoice of the goods.
models::ReferencedDocument Related(const models::VetDocument& v, const DocumentDraws& draw) {
  models::ReferencedDocument r;
  r.IssueSeries = "ТОРГ";
  r.IssueNumber = std::to_string(draw(kNumber) % 10000) + "/" + std::to_string(draw.In(kPartner, 100));
  r.IssueDate = v.IssueDate;
  r.Type = "6";
  r.RelationshipType = "6";
  return r;
}

}  // namespace

models::VetDocument MakeVetDocument(const Dataset& d, uint64_t enterprise, uint64_t n) {
  const uint64_t id = RecordId(enterprise, n);
  const DocumentDraws draw(d, Place::kVetDocument, id);
  const uint64_t day = draw.In(kDayDrawn, 300);
  const uint64_t partner = Partner(d, enterprise, draw);
  models::VetDocument v;
  v.UUID = PlaceUuid(d, Place::kVetDocument, id);
  v.IssueDate = IsoDate(Day(day, 9));
  v.VetDForm = string(kForms[draw.In(kFormDrawn, kForms.size())]);
  v.VetDType = "INCOMING";
  v.VetDStatus = "CONFIRMED";
  v.LastUpdateDate = Day(day, 10);

  models::CertifiedConsignment& c = v.CertifiedConsignment;
  c.Consignor = Party(d, partner);
  c.Consignee = Party(d, enterprise);
  // n = 4, 8, and so on have no broker; every other number uses the consignor's business entity.
  if (n % 4 != 0) c.Broker = c.Consignor.BusinessEntity;
  c.TransportInfo.TransportType = std::to_string(1 + draw.In(kStorageDrawn, 4));
  models::TransportNumber& t = c.TransportInfo.TransportNumber;
  // All six transport numbers are filled whatever type is drawn.
  t.ContainerNumber = "MSKU" + std::to_string(1000000 + id % 9000000);
  t.WagonNumber = std::to_string(50000000 + id % 40000000);
  t.VehicleNumber = "А" + std::to_string(100 + id % 900) + "ВС77";
  t.TrailerNumber = "АВ" + std::to_string(1000 + id % 9000) + "77";
  t.ShipName = "Капитан Хлебников";
  t.FlightNumber = "SU" + std::to_string(1000 + id % 9000);
  c.TransportStorageType = string(kStorage[draw.In(kStorageDrawn, kStorage.size())]);
  std::vector<models::RoutePoint>& route = c.ShipmentRoute.emplace();
  route.push_back(Point(d, id, 1, partner, false));
  // Odd n get a transshipment point. The second Partner call repeats the same step from the
  // partner: with 5 enterprises, enterprise 0 and 1 drawn, the points are at 2, then 4, then 0.
  // Even n have two points.
  if (n % 2 == 1) route.push_back(Point(d, id, 2, Partner(d, partner, draw), true));
  route.push_back(Point(d, id, static_cast<int>(route.size()) + 1, enterprise, false));
  // The batch uses this document's draws, so its day and producer match the document's.
  c.Batch = MakeBatch(d, draw, enterprise, id);

  models::Authentication& a = v.Authentication;
  a.Purpose.GUID = RecordGuid(d, Catalog::kPurposes, 0);
  a.Purpose.UUID = RecordUuid(d, Catalog::kPurposes, 0, 0);
  a.CargoInspected = true;
  a.CargoExpertized = "VSEFULL";
  a.LocationProsperity = "Местность благополучна по заразным болезням животных";
  a.SpecialMarks = "Продукция прошла ветеринарно-санитарную экспертизу в полном объёме";
  models::LaboratoryResearch lab;
  lab.ID = std::to_string(id);
  lab.Type = "1";
  lab.ActualDateTime = Day(day, 7);
  lab.Operator.Name = "ФГБУ «Центральная научно-методическая ветеринарная лаборатория»";
  lab.ReferencedDocument.Type = "5";
  lab.ExpertiseID = "Э-" + std::to_string(id % 1000000);
  lab.Indicator.Name = string(kIndicators[id % kIndicators.size()]);
  lab.Result = "NOT_FOUND";
  lab.Conclusion = "Соответствует требованиям";
  a.LaboratoryResearches = std::vector<models::LaboratoryResearch>{lab};

  // For n % 3 == 1 the invoice comes first, otherwise the waybill.
  if (n % 3 == 1) {
    v.ReferencedDocuments = std::vector<models::ReferencedDocument>{Related(v, draw), Waybill(v, draw)};
  } else {
    v.ReferencedDocuments = std::vector<models::ReferencedDocument>{Waybill(v, draw), Related(v, draw)};
  }

  models::StatusChange& s = v.StatusChange;
  s.Status = "CONFIRMED";
  s.SpecifiedPerson.FIO = string(kPersons[draw.In(kPerson, kPersons.size())]);
  // Same salt as the name, so the mailbox number and the person come from one hash.
  s.SpecifiedPerson.WorkEmail = "vet" + std::to_string(draw.In(kPerson, 1000)) + "@vet.example";
  s.SpecifiedPerson.Organization.Name = "ГБУ «Станция по борьбе с болезнями животных»";
  // The partner's region, as its route point (the first) holds it.
  const auto& region = route.front().Location.Address.Region;
  // Copied field by field from the first route point's address.
  s.SpecifiedPerson.Organization.Address.Region.UUID = region.UUID;
  s.SpecifiedPerson.Organization.Address.Region.GUID = region.GUID;
  s.SpecifiedPerson.Organization.Address.Region.Name = region.Name;
  s.ActualDateTime = Day(day, 9);
  return v;
}

// The draws are keyed by the stock-entry kind, so the batch differs from the batch of the document
// with the same id, even though VetDocument.UUID names that document's place. Entry numbers start
// at 1.
models::StockEntry MakeStockEntry(const Dataset& d, uint64_t enterprise, uint64_t n) {
  const uint64_t id = RecordId(enterprise, n);
  const DocumentDraws draw(d, Place::kStockEntry, id);
  const uint64_t day = draw.In(kDayDrawn, 300);
  models::StockEntry s;
  s.UUID = PlaceUuid(d, Place::kStockEntry, id);
  s.GUID = PlaceGuid(d, Place::kStockEntry, id);
  s.Active = true;
  s.Last = true;
  s.Status = 100;
  s.CreateDate = Day(day, 11);
  s.UpdateDate = Day(day, 12);
  s.EntryNumber = std::to_string(1 + n);
  s.Batch = MakeBatch(d, draw, enterprise, id);
  s.VetDocument.UUID = PlaceUuid(d, Place::kVetDocument, id);
  return s;
}

std::optional<uint64_t> FindDocument(const Dataset& d, std::string_view uuid) {
  return FindPlace(d, Place::kVetDocument, uuid);
}

std::optional<uint64_t> FindStockEntry(const Dataset& d, std::string_view uuid) {
  return FindPlace(d, Place::kStockEntry, uuid);
}

}  // namespace vesk::sandbox
