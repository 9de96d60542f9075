// The six members of the catalog family, each under its own name: the
// engine with the catalog's record type on top, for callers that hold
// records. The members only encode and decode; everything else is the
// engine's.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/delivery/http/catalog_handler.h"
#include "catalog/record.h"
#include "catalog/repository/catalog_repository.h"
#include "catalog/traits.h"
#include "catalog/usecase/catalog_usecase.h"

namespace vesk::catalog {

// Every stored record of a catalog decoded, in key order; the first value
// that does not decode ends the list early.
template <class R>
std::vector<R> DecodeAll(CatalogRepository& repository) {
  std::vector<R> out;
  repository.ForEachValue([&](std::string_view value) {
    R record{};
    if (json::Unmarshal(value, record)) return false;
    out.push_back(std::move(record));
    return true;
  });
  return out;
}

// The repository of catalog C (one of the descriptions of catalog/traits.h).
// Its record operations hide the engine's entry operations.
template <class C>
class Repository final : public CatalogRepository {
 public:
  using T = typename C::Record;

  static Result<std::shared_ptr<Repository>> New(store::DB& db) {
    if (Error err = Init(db, C::traits)) return err;
    return std::shared_ptr<Repository>(new Repository(db));
  }

  Error Store(const T& record) { return CatalogRepository::Store(Encode(record)); }
  Error StoreBatch(const std::vector<T>& records) { return CatalogRepository::StoreBatch(EncodeAll(records)); }
  Error Delete(const T& record) { return DeleteByGUID(record.GUID); }
  // Never fails: a value that does not decode ends the list early.
  Result<std::vector<T>> FetchAll() { return DecodeAll<T>(*this); }
  // ErrNotFound itself when absent.
  Result<T> FetchByGUID(const std::string& guid) { return RecordOf<T>(CatalogRepository::FetchByGUID(guid)); }

 private:
  explicit Repository(store::DB& db) : CatalogRepository(db, C::traits) {}
};

// The use case of catalog C; its record operations hide the engine's entry
// operations.
template <class C>
class Usecase final : public CatalogUsecase {
 public:
  using T = typename C::Record;

  explicit Usecase(std::shared_ptr<Repository<C>> repository, remote::Limits limits = {})
      : CatalogUsecase(repository, limits), repository_(std::move(repository)) {}

  Result<T> GetByGUID(const std::string& guid) { return RecordOf<T>(CatalogUsecase::GetByGUID(guid)); }
  Result<T> FetchByGUID(const std::string& guid) { return RecordOf<T>(CatalogUsecase::FetchByGUID(guid)); }
  Result<std::vector<T>> FetchAll() { return repository_->FetchAll(); }  // never fails, as the repository's
  Error Store(const T& record) { return CatalogUsecase::Store(Encode(record)); }
  Error StoreBatch(const std::vector<T>& records) { return CatalogUsecase::StoreBatch(EncodeAll(records)); }
  Error Delete(const T& record) { return DeleteByGUID(record.GUID); }

 private:
  std::shared_ptr<Repository<C>> repository_;
};

using EnterpriseRepository = Repository<EnterpriseCatalog>;
using BusinessEntityRepository = Repository<BusinessEntityCatalog>;
using CountryRepository = Repository<CountryCatalog>;
using UnitRepository = Repository<UnitCatalog>;
using RegionRepository = Repository<RegionCatalog>;
using PurposeRepository = Repository<PurposeCatalog>;

using EnterpriseUsecase = Usecase<EnterpriseCatalog>;
using BusinessEntityUsecase = Usecase<BusinessEntityCatalog>;
using CountryUsecase = Usecase<CountryCatalog>;
using UnitUsecase = Usecase<UnitCatalog>;
using RegionUsecase = Usecase<RegionCatalog>;
using PurposeUsecase = Usecase<PurposeCatalog>;

// The handler of catalog C over its use case; one handler serves every
// catalog, its routes and texts following the catalog's traits.
template <class C>
void NewHandlerOf(http::Server& server, std::shared_ptr<Usecase<C>> usecase, std::shared_ptr<Tasks> background) {
  NewHandler(server, C::traits, std::move(usecase), std::move(background));
}

inline constexpr auto NewEnterpriseHandler = &NewHandlerOf<EnterpriseCatalog>;
inline constexpr auto NewBusinessEntityHandler = &NewHandlerOf<BusinessEntityCatalog>;
inline constexpr auto NewCountryHandler = &NewHandlerOf<CountryCatalog>;
inline constexpr auto NewUnitHandler = &NewHandlerOf<UnitCatalog>;
inline constexpr auto NewRegionHandler = &NewHandlerOf<RegionCatalog>;
inline constexpr auto NewPurposeHandler = &NewHandlerOf<PurposeCatalog>;

}  // namespace vesk::catalog
