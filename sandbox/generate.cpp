/*
 * Builds the six catalog records from the seed. Each choice hashes the seed, the catalog slot, the
 * index and a Draw salt, so the same dataset always yields the same record. MakeRecord fills the
 * body from word tables, applies the chosen version's control edits as JSON patches, then stamps
 * the head (ids, status, dates) from the record's History. References to other catalogs point at
 * those records' current versions. OwnerOf and EnterprisesOf are two views of the same split of
 * enterprises among business entities.
 */
#include "sandbox/generate.h"

#include <algorithm>
#include <string>

#include "json/json.h"
#include "sandbox/demo.h"
#include "sandbox/identity.h"
#include "sandbox/ids.h"
#include "sandbox/words.h"

namespace vesk::sandbox {
namespace {

using std::string;
using std::string_view;

// What a record's choices are drawn for; each salts the record's hash. They
// start past the salts of the record's history (history.cpp).
enum Draw : uint64_t {
  // Starting at 16 keeps these salts apart from history.cpp's values 1 to 3, so body choices and
  // history choices come from different hashes.
  kName = 16,
  kRename,
  kRegion,
  kDistrict,
  kLocality,
  kSubLocality,
  kStreet,
  kHouse,
  kPostIndex,
  kExtra,
  kForm,
  kNumbers,
  kActivitiesDrawn,
  kKind,
  kStatusDrawn,
  kFlag,
};

// The choices of one record.
class Draws {
 public:
  Draws(const Dataset& d, Catalog c, uint64_t index) : seed_(d.seed), c_(c), index_(index) {}
  // A draw depends only on seed, catalog, index and salt: the same salt asked twice gives the same
  // number, which lets FillBody and EntityName agree.
  uint64_t operator()(Draw what) const { return Hash(seed_, Slot(c_), index_, what); }
  // The draw reduced modulo n; n must not be zero.
  uint64_t In(Draw what, uint64_t n) const { return (*this)(what) % n; }

 private:
  uint64_t seed_;
  Catalog c_;
  uint64_t index_;
};

// Zero-padded decimal of exactly width digits, higher digits dropped: Digits(7, 3) is "007",
// Digits(1234, 3) is "234".
string Digits(uint64_t value, int width) {
  string s(static_cast<std::size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  return s;
}

// The table entry for record i of a catalog that outgrows its table: the
// entries repeat, numbered from the second round on ("Норвегия 2").
string Numbered(string_view name, uint64_t i, std::size_t table) {
  string s(name);
  // The round is i / table + 1: with a table of 10, i = 23 gets " 3"; the first round (i < table)
  // stays bare.
  if (i >= table) s.append(" ").append(std::to_string(i / table + 1));
  return s;
}

template <class Table>
const auto& Entry(const Table& table, uint64_t i) {
  // Wraps the index around the table so any draw picks an entry; the table must not be empty.
  return table[i % table.size()];
}

// Check digits of Russian registration numbers.
char InnCheck(string_view digits, std::initializer_list<int> weights) {
  int sum = 0;
  auto w = weights.begin();
  // Weighted sum over as many leading digits as there are weights, then mod 11 and mod 10, so a
  // remainder of 10 gives '0'.
  for (std::size_t i = 0; i < weights.size(); ++i, ++w) sum += (digits[i] - '0') * *w;
  return static_cast<char>('0' + sum % 11 % 10);
}

char OgrnCheck(string_view twelve) {
  uint64_t n = 0;
  // The twelve digits read as one number, which fits in 64 bits, then mod 11 and mod 10.
  for (char c : twelve) n = n * 10 + static_cast<uint64_t>(c - '0');
  return static_cast<char>('0' + n % 11 % 10);
}

// ---- references to other catalogs ----

uint64_t RegionOf(const Dataset& d, Catalog c, uint64_t index) {
  // The max with 1 keeps the modulus nonzero when the regions catalog is empty; every record then
  // refers to region 0.
  return Draws(d, c, index).In(kRegion, std::max<uint64_t>(d.size(Catalog::kRegions), 1));
}

// The registration numbers of a business entity, also named by its enterprises.
struct Registration {
  string inn, kpp, ogrn;
};

Registration RegistrationOf(const Dataset& d, uint64_t entity) {
  const string_view region = Entry(words::kRegions, RegionOf(d, Catalog::kBusinessEntities, entity)).code;
  // Seven digits unique per entity: a bijection of the indexes below 10^7.
  constexpr uint64_t kSerials = 10'000'000;
  // Adding a per-seed constant modulo 10^7 shifts the serials per dataset while keeping them one
  // per entity.
  const string serial = Digits((entity * 3'141'593 + Hash(d.seed, Slot(Catalog::kBusinessEntities))) % kSerials, 7);
  Registration r;
  r.inn.append(region).append(serial);
  // The nine weights read the first nine characters of region code and serial; the check digit is
  // appended after them.
  r.inn += InnCheck(r.inn, {2, 4, 10, 3, 5, 9, 4, 6, 8});
  // KPP: the INN's first four characters, then a fixed tail.
  r.kpp.append(r.inn, 0, 4).append("01001");
  // The last two digits of the entity's creation year, so the OGRN follows its history.
  const int year = History(d, Catalog::kBusinessEntities, entity).Created().Parts().year % 100;
  r.ogrn.append("1").append(Digits(static_cast<uint64_t>(year), 2)).append(region).append(serial);
  // The check covers everything appended before it: "1", year, region code and serial.
  r.ogrn += OgrnCheck(r.ogrn);
  return r;
}

// ---- addresses ----

// Fills an address (an enterprise's, or a business entity's juridical one,
// which have the same fields) from the record's draws.
template <class A>
void FillAddress(const Dataset& d, Catalog c, uint64_t index, A& a) {
  const Draws draw(d, c, index);
  // Drawn through RegionOf, as RegistrationOf does, so a business entity's address region and
  // registration region agree.
  const uint64_t region = RegionOf(d, c, index);
  const words::Region& rw = Entry(words::kRegions, region);
  // Every address lies in country record 0, named by the country table's first entry.
  Refer(d, Catalog::kCountries, 0, a.Country);
  a.Country.Name = words::kCountries[0].name;
  Refer(d, Catalog::kRegions, region, a.Region);
  // Numbered the same way as the Region record's own name, so both show the same text.
  a.Region.Name = Numbered(rw.name, region, words::kRegions.size());
  const uint64_t district = draw.In(kDistrict, words::kDistricts.size());
  const uint64_t locality = draw.In(kLocality, words::kLocalities.size());
  const uint64_t sub = draw.In(kSubLocality, words::kSubLocalities.size());
  const uint64_t street = draw.In(kStreet, words::kStreets.size());
  // Place numbers nest the drawn word under its region, and sub-localities and streets under the
  // locality too, so one word in different regions is a different place.
  ReferPlace(d, Place::kDistrict, region * 64 + district, words::kDistricts[district], a.District);
  ReferPlace(d, Place::kLocality, region * 64 + locality, words::kLocalities[locality], a.Locality);
  ReferPlace(d, Place::kSubLocality, (region * 64 + locality) * 16 + sub, words::kSubLocalities[sub], a.SubLocality);
  ReferPlace(d, Place::kStreet, (region * 64 + locality) * 64 + street, words::kStreets[street], a.Street);
  // One draw split by successive division: house 1 to 150, building 1 to 5, room 1 to 300.
  const uint64_t house = draw(kHouse);
  a.House = std::to_string(1 + house % 150);
  a.Building = std::to_string(1 + house / 150 % 5);
  a.Room = std::to_string(1 + house / 750 % 300);
  // Six digits, from 100000 to 999999.
  a.PostIndex = Digits(100'000 + draw.In(kPostIndex, 900'000), 6);
  a.PostBox = "а/я " + std::to_string(1 + draw.In(kPostIndex, 999));
  a.AdditionalInfo = Entry(words::kAdditionalInfo, draw(kExtra));
  // Joins the parts filled above in postal order, so it must come after them.
  a.AddressView.reserve(256);
  a.AddressView.append(a.PostIndex).append(", ").append(a.Country.Name).append(", ").append(a.Region.Name);
  a.AddressView.append(", ").append(a.District.Name).append(", ").append(a.Locality.Name).append(", ");
  a.AddressView.append(a.SubLocality.Name).append(", ").append(a.Street.Name).append(", д. ").append(a.House);
  a.AddressView.append(", корп. ").append(a.Building).append(", пом. ").append(a.Room);
}

// ---- bodies: every field but the head ----

string EntityName(const Dataset& d, uint64_t index, bool renamed) {
  const Draws draw(d, Catalog::kBusinessEntities, index);
  string name(Entry(words::kCompanyWords, draw(kName)));
  // Unrenamed, both words come from the same draw; dividing by 16 takes the name from its higher
  // part.
  name.append(" ").append(Entry(words::kProperNames, draw(renamed ? kRename : kName) / 16));
  return name;
}

void FillBody(const Dataset& d, uint64_t index, bool planned, models::BusinessEntity& r) {
  const Draws draw(d, Catalog::kBusinessEntities, index);
  const words::IncorporationForm& form = Entry(words::kForms, draw(kForm));
  // A record with a planned change gets a new name in that version; form and registration stay.
  const string name = EntityName(d, index, planned);
  r.Name.append(form.short_name).append(" «").append(name).append("»");
  r.FullName.append(form.full_name).append(" «").append(name).append("»");
  r.Type = 1;  // a legal entity
  // The same draw and the same modulo as the form entry, so the place UUID names the form chosen.
  r.IncorporationForm.UUID = PlaceUuid(d, Place::kIncorporationForm, draw(kForm) % words::kForms.size());
  r.IncorporationForm.Name = form.name;
  r.IncorporationForm.Code = form.code;
  r.IncorporationForm.ShortName = form.short_name;
  Registration reg = RegistrationOf(d, index);
  r.INN = std::move(reg.inn);
  r.KPP = std::move(reg.kpp);
  r.OGRN = std::move(reg.ogrn);
  FillAddress(d, Catalog::kBusinessEntities, index, r.JuridicalAddress);
}

void FillBody(const Dataset& d, uint64_t index, bool planned, models::Enterprise& r) {
  const Draws draw(d, Catalog::kEnterprises, index);
  r.Name.append(Entry(words::kEnterpriseKinds, draw(kKind))).append(" «");
  r.Name.append(Entry(words::kProperNames, draw(planned ? kRename : kName))).append("»");
  // The kKind draw that picked the name word also gives the type, 1 or 2, by its parity.
  r.Type = 1 + static_cast<int32_t>(draw.In(kKind, 2));
  FillAddress(d, Catalog::kEnterprises, index, r.Address);
  const string_view region = Entry(words::kRegions, RegionOf(d, Catalog::kEnterprises, index)).code;
  // One or two numbers, each hashed from the kNumbers draw and its position.
  const uint64_t numbers = 1 + draw.In(kNumbers, 2);
  r.NumberList.emplace();
  for (uint64_t n = 0; n < numbers; ++n) {
    r.NumberList->push_back({"RU " + string(region) + "/" + Digits(Hash(draw(kNumbers), n) % 1'000'000, 6)});
  }
  // One to three consecutive table entries from the drawn one, wrapping at the table's end.
  const uint64_t activities = 1 + draw.In(kActivitiesDrawn, 3);
  r.ActivityList.emplace();
  for (uint64_t n = 0; n < activities; ++n) {
    r.ActivityList->push_back({string(Entry(words::kActivities, draw(kActivitiesDrawn) / 3 + n))});
  }
  const uint64_t owner = OwnerOf(d, index);
  Refer(d, Catalog::kBusinessEntities, owner, r.Owner);
  models::JuridicalAddress owner_address;
  // Only the view is kept, but the owner's whole address is built to get it.
  FillAddress(d, Catalog::kBusinessEntities, owner, owner_address);
  r.Owner.JuridicalAddress.AddressView = std::move(owner_address.AddressView);
  // Taken from the owner, so INN and KPP match the owner's own BusinessEntity record.
  Registration reg = RegistrationOf(d, owner);
  r.OfficialRegistration.BusinessEntity.INN = std::move(reg.inn);
  r.OfficialRegistration.KPP = std::move(reg.kpp);
  r.RegistryStatus = Entry(words::kRegistryStatuses, draw(kStatusDrawn));
}

void FillBody(const Dataset&, uint64_t index, bool, models::Country& r) {
  const words::Country& w = Entry(words::kCountries, index);
  const std::size_t n = words::kCountries.size();
  // Numbered past the table, so countries beyond it get distinct names.
  r.Name = Numbered(w.name, index, n);
  r.FullName = Numbered(w.full_name, index, n);
  r.EnglishName = Numbered(w.english, index, n);
  r.Code = w.code;
  r.Code3 = w.code3;
}

void FillBody(const Dataset& d, uint64_t index, bool, models::Region& r) {
  const words::Region& w = Entry(words::kRegions, index);
  const std::size_t n = words::kRegions.size();
  r.Name = Numbered(w.name, index, n);
  r.EnglishName = Numbered(w.english, index, n);
  r.View = Numbered(w.view, index, n);
  r.RegionCode = w.code;
  r.Type = w.type;
  // Every region belongs to country 0, as every address does.
  r.CountryGUID = RecordGuid(d, Catalog::kCountries, 0);
  // Three draws in four (mod 4 nonzero) give a region with streets.
  r.HasStreets = Draws(d, Catalog::kRegions, index).In(kFlag, 4) != 0;
}

void FillBody(const Dataset& d, uint64_t index, bool, models::Unit& r) {
  const words::Unit& w = Entry(words::kUnits, index);
  const std::size_t n = words::kUnits.size();
  r.Name = Numbered(w.name, index, n);
  r.FullName = Numbered(w.full_name, index, n);
  // The base unit is entry w.base of the same round of the table: table size 5, index 12 and base
  // 1 give index 11.
  r.CommonUnitGuid = RecordGuid(d, Catalog::kUnits, index - index % n + w.base);
  r.Factor = w.factor;
}

void FillBody(const Dataset&, uint64_t index, bool, models::Purpose& r) {
  r.Name = Numbered(Entry(words::kPurposes, index), index, words::kPurposes.size());
}

// ---- head ----

template <class T>
void FillHead(const Dataset& d, uint64_t index, const History& h, const Version& v, T& r) {
  constexpr Catalog c = CatalogOf<T>::value;
  // The UUID encodes the version number; the GUID is the same for every version.
  r.UUID = RecordUuid(d, c, index, v.number);
  r.GUID = RecordGuid(d, c, index);
  r.Active = v.active;
  r.Last = v.last;
  r.Status = v.active ? kStatusUpdated : kStatusDeleted;
  r.CreateDate = h.Created();
  r.UpdateDate = v.update;
  // Only for types with a Previous field; number - 1 is at least 1 because version numbers start
  // at 2.
  if constexpr (requires { r.Previous; }) r.Previous = RecordUuid(d, c, index, v.number - 1);
  if constexpr (requires { r.Next; }) {
    if (!v.last) r.Next = RecordUuid(d, c, index, v.number + 1);
  }
}

}  // namespace

void ReferPlace(const Dataset& d, Place p, uint64_t n, std::string_view name, models::UUIDGUIDName& ref) {
  // A place's UUID and GUID differ only in their version field.
  ref.UUID = PlaceUuid(d, p, n);
  ref.GUID = PlaceGuid(d, p, n);
  ref.Name = name;
}

template <class T>
T MakeRecord(const Dataset& d, uint64_t index, const History& h, int step) {
  const Version v = h.At(step);
  T r;
  // The body depends only on whether the planned change applies; the edits below then change it.
  FillBody(d, index, v.planned, r);
  // Edits were checked when made: a patch that did not read was refused.
  for (int e = 0; e < v.edits; ++e) {
    const Edit& edit = (*h.edits())[static_cast<std::size_t>(e)];
    // Applied in the order made; deletions carry no patch and only clear Active, which v already
    // reflects.
    if (!edit.deletion) (void)json::Unmarshal(edit.patch, r);
  }
  // The head goes last, so whatever a patch sets in ids, status or dates is overwritten.
  FillHead(d, index, h, v, r);
  return r;
}

// Explicit instantiations for the six record types, as MakeRecord's body is defined only here.
template models::BusinessEntity MakeRecord(const Dataset&, uint64_t, const History&, int);
template models::Enterprise MakeRecord(const Dataset&, uint64_t, const History&, int);
template models::Country MakeRecord(const Dataset&, uint64_t, const History&, int);
template models::Region MakeRecord(const Dataset&, uint64_t, const History&, int);
template models::Unit MakeRecord(const Dataset&, uint64_t, const History&, int);
template models::Purpose MakeRecord(const Dataset&, uint64_t, const History&, int);

uint64_t OwnerOf(const Dataset& d, uint64_t enterprise) {
  const uint64_t entities = d.size(Catalog::kBusinessEntities);
  // The first kDemoEnterprises enterprises belong to the demo entity, and all of them do when it
  // is the only entity.
  if (enterprise < kDemoEnterprises || entities <= 1) return kDemoBusinessEntity;
  // The rest go round over entities 1 to entities - 1: with 5 entities, enterprise
  // kDemoEnterprises + 6 belongs to 1 + 6 % 4 = 3.
  return 1 + (enterprise - kDemoEnterprises) % (entities - 1);
}

OwnedEnterprises EnterprisesOf(const Dataset& d, uint64_t entity, uint64_t first, uint64_t count) {
  const uint64_t entities = d.size(Catalog::kBusinessEntities);
  const uint64_t enterprises = d.size(Catalog::kEnterprises);
  // Owned enterprises form the sequence start, start + step, ... below `enterprises`.
  uint64_t start = 0, step = 1, total = 0;
  if (entity == kDemoBusinessEntity) {
    // The demo entity owns every enterprise when alone, else the first kDemoEnterprises, capped by
    // the catalog's size.
    total = entities <= 1 ? enterprises : std::min(enterprises, kDemoEnterprises);
  } else if (entity < entities) {
    // Inverts OwnerOf: entity e owns kDemoEnterprises + e - 1 and every (entities - 1)-th
    // enterprise after it.
    start = kDemoEnterprises + entity - 1;
    step = entities - 1;
    // Terms below enterprises: start 7, step 4 and 20 enterprises give (20 - 1 - 7) / 4 + 1 = 4,
    // that is 7, 11, 15 and 19. An entity past the catalog owns none.
    total = enterprises > start ? (enterprises - 1 - start) / step + 1 : 0;
  }
  OwnedEnterprises owned;
  owned.total = total;
  // At most count terms from the first'th; a first at or past total gives an empty page.
  for (uint64_t k = first; k < total && k - first < count; ++k) owned.page.push_back(start + k * step);
  return owned;
}

}  // namespace vesk::sandbox
