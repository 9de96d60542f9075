// Any body the remote service (or something in its place) may answer goes
// through the envelope decoder for the answers the gateway reads; none may
// crash it, whatever it decodes to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/answers.h"
#include "models/answers.h"
#include "models/vetdocument.h"
#include "xml/decode.h"

namespace {

using namespace vesk;

template <class T>
void Decode(std::string_view body) {
  T out;
  (void)xml::DecodeEnvelope(body, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Decode<catalog::ListAnswer<catalog::EnterpriseCatalog>>(body);
  Decode<catalog::ListAnswer<catalog::BusinessEntityCatalog>>(body);
  Decode<catalog::GUIDAnswer<catalog::BusinessEntityCatalog>>(body);
  Decode<catalog::ListAnswer<catalog::PurposeCatalog>>(body);
  Decode<models::Envelope>(body);
  Decode<models::Response>(body);
  models::Package package;
  (void)xml::DecodeElement(body, package);
  return 0;
}
