// The requests the gateway sends to the remote service, and records to
// decode the answers with the gateway's own decoder along the response
// paths the gateway reads.
#pragma once

#include <string>
#include <string_view>

#include "catalog/answers.h"
#include "config/params.h"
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

// The gateway's traits record of each record type.
template <class T>
struct TraitsOf;
#define VESK_SANDBOX_TRAITS(T)          \
  template <>                           \
  struct TraitsOf<models::T> {          \
    using type = catalog::T##Catalog;   \
  };
VESK_SANDBOX_TRAITS(BusinessEntity)
VESK_SANDBOX_TRAITS(Enterprise)
VESK_SANDBOX_TRAITS(Country)
VESK_SANDBOX_TRAITS(Region)
VESK_SANDBOX_TRAITS(Unit)
VESK_SANDBOX_TRAITS(Purpose)
#undef VESK_SANDBOX_TRAITS

// A list page of records T, as the gateway reads it.
template <class T>
using PageOf = catalog::Page<typename TraitsOf<T>::type>;

// What the gateway sends for each catalog, and the records it decodes the
// answers with, from its traits record.
template <class T>
struct Paths {
  using C = typename TraitsOf<T>::type;
  static inline const std::string kService = config::ServiceURLs::On("").*C::names.url;
  static constexpr std::string_view kList = C::names.list_operation;
  static constexpr std::string_view kChanges = C::names.changes_operation;
  static constexpr std::string_view kGuid = C::names.guid_operation;
};
template <class T>
using ListAnswer = catalog::ListAnswer<typename TraitsOf<T>::type>;
template <class T>
using GuidAnswer = catalog::GUIDAnswer<typename TraitsOf<T>::type>;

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
