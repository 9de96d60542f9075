// Any body the remote service (or something in its place) may answer goes
// through the envelope decoder for the answers the gateway reads; none may
// crash it, whatever it decodes to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/answers.h"
#include "models/catalog.h"
#include "models/vetdocument.h"
#include "xml/decode.h"

namespace {

using namespace vesk;

struct EnterprisePage {
  catalog::EnterprisesList List;
};
constexpr auto describe(meta::Tag<EnterprisePage>) {
  return meta::record<EnterprisePage>(
      "EnterprisePage", meta::field("List", &EnterprisePage::List, "Body>getEnterpriseListResponse>enterpriseList"));
}

struct BusinessEntityPage {
  catalog::BusinessEntitiesList List;
  models::BusinessEntity One;
};
constexpr auto describe(meta::Tag<BusinessEntityPage>) {
  using T = BusinessEntityPage;
  return meta::record<T>("BusinessEntityPage",
                         meta::field("List", &T::List, "Body>getBusinessEntityListResponse>businessEntityList"),
                         meta::field("One", &T::One, "Body>getBusinessEntityByGuidResponse>businessEntity"));
}

struct DocumentList : models::TotalCountOffset {
  std::optional<std::vector<models::VetDocument>> Documents;
};
constexpr auto describe(meta::Tag<DocumentList>) {
  return meta::record<DocumentList>("DocumentList", meta::embed<DocumentList, models::TotalCountOffset>("TotalCountOffset"),
                                    meta::field("Documents", &DocumentList::Documents, "vetDocument"));
}

struct StockList : models::TotalCountOffset {
  std::optional<std::vector<models::StockEntry>> Entries;
};
constexpr auto describe(meta::Tag<StockList>) {
  return meta::record<StockList>("StockList", meta::embed<StockList, models::TotalCountOffset>("TotalCountOffset"),
                                 meta::field("Entries", &StockList::Entries, "stockEntry"));
}

struct PurposePage {
  catalog::PurposesList List;
};
constexpr auto describe(meta::Tag<PurposePage>) {
  return meta::record<PurposePage>("PurposePage",
                                   meta::field("List", &PurposePage::List, "Body>getPurposeListResponse>purposeList"));
}

struct ResultAnswer {
  std::string Status;
  models::VeskTime RcvDate;
  std::string ErrorCode;
  DocumentList Documents;
  StockList Stock;
};
constexpr auto describe(meta::Tag<ResultAnswer>) {
  using T = ResultAnswer;
  return meta::record<T>(
      "ResultAnswer", meta::field("Status", &T::Status, "Body>receiveApplicationResultResponse>application>status"),
      meta::field("RcvDate", &T::RcvDate, "Body>receiveApplicationResultResponse>application>rcvDate"),
      meta::field("ErrorCode", &T::ErrorCode, "Body>receiveApplicationResultResponse>application>errors>error"),
      meta::field("Documents", &T::Documents,
                  "Body>receiveApplicationResultResponse>application>result>getVetDocumentListResponse>vetDocumentList"),
      meta::field("Stock", &T::Stock,
                  "Body>receiveApplicationResultResponse>application>result>getStockEntryListResponse>stockEntryList"));
}

template <class T>
void Decode(std::string_view body) {
  T out;
  (void)xml::DecodeEnvelope(body, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  Decode<EnterprisePage>(body);
  Decode<BusinessEntityPage>(body);
  Decode<PurposePage>(body);
  Decode<ResultAnswer>(body);
  models::Package package;
  (void)xml::DecodeElement(body, package);
  return 0;
}
