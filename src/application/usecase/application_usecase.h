// The application queue as operators see it: insert, list (secrets masked),
// read one, clear.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/repository/application_repository.h"
#include "base/error.h"
#include "models/application.h"

namespace vesk::application {

class Usecase {
 public:
  virtual ~Usecase() = default;
  virtual Result<models::Application> Store(const models::Application& a) = 0;
  virtual Result<std::vector<models::Application>> Fetch() = 0;
  virtual Result<models::Application> GetByID(const std::string& id) = 0;
  virtual Error DeleteAll() = 0;
};

class applicationUsecase : public Usecase {
 public:
  // api_key: the configured key, looked up when needed to mask it in texts.
  applicationUsecase(std::shared_ptr<ApplicationRepository> repo, std::function<const std::string&()> api_key)
      : repo_(std::move(repo)), api_key_(std::move(api_key)) {}

  // Stores the record as given, except that the API key is masked: ApiKey
  // becomes the mask, and the configured key in the two request texts too.
  // Answers the record as stored.
  Result<models::Application> Store(const models::Application& a) override;
  // Every record, the API key masked and the five raw XML texts emptied.
  Result<std::vector<models::Application>> Fetch() override;
  // The record, the first occurrence of the configured key in both request
  // texts replaced by the mask.
  Result<models::Application> GetByID(const std::string& id) override;
  Error DeleteAll() override;

 private:
  std::shared_ptr<ApplicationRepository> repo_;
  std::function<const std::string&()> api_key_;
};

}  // namespace vesk::application
