#include "enums/usecase/enums_usecase.h"

#include "json/json.h"
#include "models/enums.h"

namespace vesk::enums {

// The tables never change, so the document is rendered once.
Result<std::string> enumsUsecase::GetEnumsJSON() const {
  static const Result<std::string> doc = json::Marshal(models::Enums());
  return doc;
}

}  // namespace vesk::enums
