// The operations the sandbox answers, keyed by service path and the local
// name of the operation element. Reference-data operations are registered
// here; the application operations join the same registry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "sandbox/dataset.h"
#include "sandbox/desk.h"
#include "sandbox/readahead.h"
#include "sandbox/rules.h"
#include "sandbox/soap.h"

namespace vesk::sandbox {

// What an operation sees of one request.
struct Call {
  std::shared_ptr<const Dataset> data;  // in force when the request came
  const SoapRequest& request;
  std::string_view api_key;  // the key application requests must carry
  ReadAhead& ahead;
  Desk& desk;  // the submitted applications
  const Shaping& shaping;  // how the answer is to be bent
};

using Operation = std::function<SoapReply(const Call&)>;

class Operations {
 public:
  void Add(std::string_view path, std::string_view operation, Operation op);
  // Null when nothing answers the operation on that path.
  const Operation* Find(std::string_view path, std::string_view operation) const;
  bool Serves(std::string_view path) const;

 private:
  std::map<std::pair<std::string, std::string>, Operation, std::less<>> ops_;
};

// A fault answered with HTTP 500, as a SOAP service answers a request it refuses.
SoapReply FaultReply(std::string_view code, std::string_view text);

// The full list, changes list and by-GUID operations of the six catalogs,
// and the activity-location list of a business entity.
void AddReferenceOperations(Operations& ops);

// Submission of an application and polling for its result, on the
// application management service.
void AddApplicationOperations(Operations& ops);

}  // namespace vesk::sandbox
