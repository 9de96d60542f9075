#include "application/usecase/application_usecase.h"

namespace vesk::application {
namespace {

void MaskFirst(std::string& text, const std::string& key) {
  if (key.empty()) return;
  size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), models::kApiKeyMask);
}

void MaskAll(std::string& text, const std::string& key) {
  if (key.empty()) return;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + models::kApiKeyMask.size())) {
    text.replace(at, key.size(), models::kApiKeyMask);
  }
}

}  // namespace

Result<models::Application> applicationUsecase::Store(const models::Application& a) {
  // The key never rests in the store: the record keeps the mask, which the
  // outgoing worker replaces by the configured key only in what it sends.
  models::Application masked = a;
  masked.ApiKey = models::kApiKeyMask;
  MaskAll(masked.RequestRawXML, api_key_());
  MaskAll(masked.GetResultRequestRawXML, api_key_());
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
  MaskFirst(a->RequestRawXML, api_key_());
  MaskFirst(a->GetResultRequestRawXML, api_key_());
  return a;
}

Error applicationUsecase::DeleteAll() { return p_.applications->DeleteAll(); }

}  // namespace vesk::application
