#include "application/usecase/application_usecase.h"

#include <set>
#include <utility>

#include "application/usecase/envelopes.h"
#include "log/log.h"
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

applicationUsecase::applicationUsecase(Parts parts, std::function<const std::string&()> api_key)
    : p_(std::move(parts)), api_key_(std::move(api_key)) {
  for (const std::shared_ptr<const Kind>& k : p_.kinds) {
    // Two kinds of one name would leave the second's applications to the
    // first: a wiring fault, found at start.
    if (!kinds_.emplace(std::string(k->Name()), k).second) log::Fatal("application kind registered twice: ", k->Name());
  }
}

const Kind* applicationUsecase::KindOf(std::string_view type) const {
  auto it = kinds_.find(type);
  return it == kinds_.end() ? nullptr : it->second.get();
}

Result<models::Application> applicationUsecase::Store(const models::Application& a) {
  // The key never rests in the store: the record keeps the mask, which the
  // outgoing worker replaces by the configured key only in what it sends.
  models::Application masked = a;
  masked.ApiKey = models::kApiKeyMask;
  MaskTexts(masked, api_key_());
  if (Error err = p_.applications->Store(masked)) return err;
  return masked;
}

Result<std::unique_ptr<json::Pieces>> applicationUsecase::Fetch() {
  return p_.applications->Stream([](models::Application& a) {
    a.ApiKey = models::kApiKeyMask;
    for (std::string* raw : {&a.DataRawXML, &a.RequestRawXML, &a.ResponseRawXML, &a.GetResultRequestRawXML,
                             &a.ResultRawXML}) {
      raw->clear();
    }
  });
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
    std::set<std::pair<std::string, std::string>> held;  // enterprise, kind
    for (const ApplicationRepository::Removed& a : *removed) held.emplace(a.EnterpriseGUID, a.Type);
    for (const auto& [enterprise, type] : held) {
      const Kind* kind = KindOf(type);
      if (kind == nullptr) continue;
      if (Error e = kind->Cleared(enterprise, tx)) return e;
      // A list removed can no longer end by itself and release its lock.
      if (kind->Lock().empty()) continue;
      Error e = p_.mybusinessentity_usecase->UnLockEnterpriseWithTx(enterprise, kind->Lock(), tx);
      // An own business entity that is not stored holds no lock to release.
      if (e && !e.SameAs(models::ErrNotFound())) return e;
    }
    return Error();
  });
}

}  // namespace vesk::application
