// The code tables as one JSON document.
#pragma once

#include <string>

#include "base/error.h"

namespace vesk::enums {

class Usecase {
 public:
  virtual ~Usecase() = default;
  virtual Result<std::string> GetEnumsJSON() const = 0;
};

class enumsUsecase : public Usecase {
 public:
  Result<std::string> GetEnumsJSON() const override;
};

}  // namespace vesk::enums
