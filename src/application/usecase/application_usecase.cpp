#include "application/usecase/application_usecase.h"

#include <set>
#include <utility>

#include "application/usecase/envelopes.h"
#include "application/usecase/kinds.h"
#include "models/errors.h"
#include "persistence/transactions.h"

namespace vesk::application {
namespace {

// The key in none of the record's texts, in any form it may take there.
void MaskTexts(models::Application& a, const std::string& key) {
  for (std::string* raw : {&a.DataRawXML, &a.RequestRawXML, &a.ResponseRawXML, &a.GetResultRequestRawXML,
                           &a.ResultRawXML}) {
    *raw = WithoutApiKey(std::move(*raw), key);
  }
}

}  // namespace

Result<models::Application> applicationUsecase::Store(const models::Application& a) {
  // The key never rests in the store: the record keeps the mask, which the
  // outgoing worker replaces by the configured key only in what it sends.
  models::Application masked = a;
  masked.ApiKey = models::kApiKeyMask;
  MaskTexts(masked, api_key_());
  if (Error err = p_.applications->Store(masked)) return err;
  return masked;
}

Result<std::vector<models::Application>> applicationUsecase::Fetch() {
  Result<std::vector<models::Application>> all = p_.applications->Fetch();
  if (!all.ok()) return all;
  for (models::Application& a : *all) {
    a.ApiKey = models::kApiKeyMask;
    for (std::string* raw : {&a.DataRawXML, &a.RequestRawXML, &a.ResponseRawXML, &a.GetResultRequestRawXML,
                             &a.ResultRawXML}) {
      raw->clear();
    }
  }
  return all;
}

Result<models::Application> applicationUsecase::GetByID(const std::string& id) {
  Result<models::Application> a = p_.applications->GetByID(id);
  if (!a.ok()) return a.error();
  // Also a record stored before answers were masked serves no key.
  MaskTexts(*a, api_key_());
  return a;
}

Error applicationUsecase::DeleteAll() {
  return persistence::Update(*p_.db, [&](store::Tx& tx) -> Error {
    Result<std::vector<ApplicationRepository::Removed>> removed = p_.applications->DeleteAllWithTx(tx);
    if (!removed.ok()) return removed.error();
    std::set<std::pair<std::string, std::string_view>> held;  // enterprise, lock
    for (const ApplicationRepository::Removed& a : *removed) {
      if (const std::string_view lock = LockOf(a.Type); !lock.empty()) held.emplace(a.EnterpriseGUID, lock);
    }
    for (const auto& [enterprise, lock] : held) {
      if (lock == myBusinessEntity::kGetStockEntryLock) {
        if (Error e = p_.stockentries->DropListingWithTx(enterprise, tx)) return e;
      }
      Error e = p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(enterprise, lock, tx);
      // An own business entity that is not stored holds no lock to release.
      if (e && !e.SameAs(models::ErrNotFound())) return e;
    }
    return Error();
  });
}

}  // namespace vesk::application
