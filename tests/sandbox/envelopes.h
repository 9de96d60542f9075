// The requests the gateway sends to the remote service, and records to
// decode the answers with the gateway's own decoder along the response
// paths the gateway reads.
#pragma once

#include <string>
#include <string_view>

#include "models/catalog.h"
#include "models/meta.h"
#include "sandbox/catalogs.h"

namespace vesk::sandbox::testing {

inline constexpr std::string_view kEnterpriseService = "/platform/services/2.1/EnterpriseService";
inline constexpr std::string_view kIkarService = "/platform/services/2.1/IkarService";
inline constexpr std::string_view kDictionaryService = "/platform/services/2.1/DictionaryService";

inline const std::string kNamespaces =
    R"( xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/" xmlns:ws="http://api.vesk.example/schema/cdm/registry/ws-definitions/v2" xmlns:base="http://api.vesk.example/schema/cdm/base" xmlns:bs="http://api.vesk.example/schema/cdm/base" xmlns:dt="http://api.vesk.example/schema/cdm/dictionary/v2")";

inline std::string SoapEnvelope(std::string_view operation_element) {
  return "<soapenv:Envelope" + kNamespaces + "><soapenv:Header/><soapenv:Body>" + std::string(operation_element) +
         "</soapenv:Body></soapenv:Envelope>";
}

inline std::string ListRequest(std::string_view op, int count, int offset) {
  return SoapEnvelope("<ws:" + std::string(op) + "><base:listOptions><base:count>" + std::to_string(count) +
                      "</base:count><base:offset>" + std::to_string(offset) + "</base:offset></base:listOptions></ws:" +
                      std::string(op) + ">");
}

inline std::string ChangesRequest(std::string_view op, int count, int offset, std::string_view begin) {
  return SoapEnvelope("<ws:" + std::string(op) + "><bs:listOptions><bs:count>" + std::to_string(count) +
                      "</bs:count><bs:offset>" + std::to_string(offset) +
                      "</bs:offset></bs:listOptions><bs:updateDateInterval><bs:beginDate>" + std::string(begin) +
                      "</bs:beginDate></bs:updateDateInterval></ws:" + std::string(op) + ">");
}

inline std::string GuidRequest(std::string_view op, std::string_view guid) {
  return SoapEnvelope("<ws:" + std::string(op) + "><bs:guid>" + std::string(guid) + "</bs:guid></ws:" +
                      std::string(op) + ">");
}

inline std::string ActivityLocationRequest(int count, int offset, std::string_view entity) {
  return SoapEnvelope(
      "<ws:getActivityLocationListRequest><bs:listOptions><bs:count>" + std::to_string(count) +
      "</bs:count><bs:offset>" + std::to_string(offset) + "</bs:offset></bs:listOptions><dt:businessEntity><bs:guid>" +
      std::string(entity) + "</bs:guid></dt:businessEntity></ws:getActivityLocationListRequest>");
}

// Where the gateway reads each catalog's answers, and what it sends for them.
template <class T>
struct Paths;
#define VESK_SANDBOX_TEST_PATHS(T, Service, List, Changes, Guid, FullPath, ChangesPath, GuidPath) \
  template <>                                                                                      \
  struct Paths<models::T> {                                                                        \
    static constexpr std::string_view kService = Service;                                          \
    static constexpr std::string_view kList = List;                                                \
    static constexpr std::string_view kChanges = Changes;                                          \
    static constexpr std::string_view kGuid = Guid;                                                \
    static constexpr std::string_view kFullPath = FullPath;                                        \
    static constexpr std::string_view kChangesPath = ChangesPath;                                  \
    static constexpr std::string_view kGuidPath = GuidPath;                                        \
  };
VESK_SANDBOX_TEST_PATHS(BusinessEntity, kEnterpriseService, "getBusinessEntityListRequest",
                        "getBusinessEntityChangesListRequest", "getBusinessEntityByGuidRequest",
                        "Body>getBusinessEntityListResponse>businessEntityList",
                        "Body>getBusinessEntityChangesListResponse>businessEntityList",
                        "Body>getBusinessEntityByGuidResponse>businessEntity")
VESK_SANDBOX_TEST_PATHS(Enterprise, kEnterpriseService, "getEnterpriseListRequest", "getEnterpriseChangesListRequest",
                        "getEnterpriseByGuidRequest", "Body>getEnterpriseListResponse>enterpriseList",
                        "Body>getEnterpriseChangesListResponse>enterpriseList",
                        "Body>getEnterpriseByGuidResponse>enterprise")
VESK_SANDBOX_TEST_PATHS(Country, kIkarService, "getAllCountryListRequest", "getCountryChangesListRequest",
                        "getCountryByGuidRequest", "Body>getAllCountryListResponse>countryList",
                        "Body>getCountryChangesListResponse>countryList", "Body>getCountryByGuidResponse>country")
VESK_SANDBOX_TEST_PATHS(Region, kIkarService, "getRegionListRequest", "getRegionChangesListRequest",
                        "getRegionByGuidRequest", "Body>getRegionListResponse>regionList",
                        "Body>getRegionChangesListResponse>regionList", "Body>getRegionByGuidResponse>region")
VESK_SANDBOX_TEST_PATHS(Unit, kDictionaryService, "getUnitListRequest", "getUnitChangesListRequest",
                        "getUnitByGuidRequest", "Body>getUnitListResponse>unitList",
                        "Body>getUnitChangesListResponse>unitList", "Body>getUnitByGuidResponse>unit")
VESK_SANDBOX_TEST_PATHS(Purpose, kDictionaryService, "getPurposeListRequest", "getPurposeChangesListRequest",
                        "getPurposeByGuidRequest", "Body>getPurposeListResponse>purposeList",
                        "Body>getPurposeChangesListResponse>purposeList", "Body>getPurposeByGuidResponse>purpose")
#undef VESK_SANDBOX_TEST_PATHS

// A list answer as the gateway decodes it: the full list or the changes list.
template <class T>
struct ListAnswer {
  PageOf<T> Full;
  PageOf<T> Changes;
};
template <class T>
constexpr auto describe(meta::Tag<ListAnswer<T>>) {
  using A = ListAnswer<T>;
  return meta::record<A>("", meta::field("Full", &A::Full, Paths<T>::kFullPath),
                         meta::field("Changes", &A::Changes, Paths<T>::kChangesPath));
}

template <class T>
struct GuidAnswer {
  T Record;
};
template <class T>
constexpr auto describe(meta::Tag<GuidAnswer<T>>) {
  return meta::record<GuidAnswer<T>>("", meta::field("Record", &GuidAnswer<T>::Record, Paths<T>::kGuidPath));
}

struct ActivityLocationAnswer {
  catalog::EnterprisesList List;
};
constexpr auto describe(meta::Tag<ActivityLocationAnswer>) {
  return meta::record<ActivityLocationAnswer>(
      "", meta::field("List", &ActivityLocationAnswer::List, "Body>getActivityLocationListResponse>activityLocationList"));
}

// A SOAP fault, as any caller sees it.
struct FaultAnswer {
  std::string Code;
  std::string Text;
};
constexpr auto describe(meta::Tag<FaultAnswer>) {
  return meta::record<FaultAnswer>("", meta::field("Code", &FaultAnswer::Code, "Body>Fault>faultcode"),
                                   meta::field("Text", &FaultAnswer::Text, "Body>Fault>faultstring"));
}

}  // namespace vesk::sandbox::testing
