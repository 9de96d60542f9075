// The remote service's protocol as the sandbox speaks it, written down here
// on its own: service paths, namespaces, operation and answer elements, list
// and record elements. Nothing of it is taken from the gateway, so a wrong
// name on either side shows as a failed exchange instead of changing both.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sandbox/catalogs.h"

namespace vesk::sandbox::wire {

// Service paths, the same on every endpoint.
inline constexpr std::string_view kApplicationService = "/platform/services/2.1/ApplicationManagementService";
inline constexpr std::string_view kEnterpriseService = "/platform/services/2.1/EnterpriseService";
inline constexpr std::string_view kIkarService = "/platform/services/2.1/IkarService";
inline constexpr std::string_view kDictionaryService = "/platform/services/2.1/DictionaryService";

// Namespaces: SOAP 1.1's envelope and the schemas, each a path on one
// schema host of the sandbox's own (clients read local names only).
inline constexpr std::string_view kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSchemaHost = "http://api.vesk.sandbox";
namespace schema {
inline constexpr std::string_view kBase = "/schema/cdm/base";
inline constexpr std::string_view kDictionary = "/schema/cdm/dictionary/v2";
inline constexpr std::string_view kRegistryService = "/schema/cdm/registry/ws-definitions/v2";
inline constexpr std::string_view kApplication = "/schema/cdm/application";
inline constexpr std::string_view kApplicationService = "/schema/cdm/application/ws-definitions";
inline constexpr std::string_view kVeskApplications = "/schema/cdm/vesk/g2b/applications/v2";
inline constexpr std::string_view kVetDocument = "/schema/cdm/vesk/vet-document/v2";
}  // namespace schema

// ` xmlns:<prefix>="<schema host><path>"`.
std::string SchemaXmlns(std::string_view prefix, std::string_view path);

// One reference catalog on the wire. Answers are named after their request:
// "getUnitListRequest" is answered by "getUnitListResponse".
struct CatalogWire {
  std::string_view service;
  std::string_view list_request;
  std::string_view changes_request;
  std::string_view guid_request;
  std::string_view list;    // the list element of full and changes answers
  std::string_view record;  // a record's element, in lists and by-GUID answers
  // An element between the list and each record ("location" for enterprises), or empty.
  std::string_view record_wrapper;
};
const CatalogWire& WireOf(Catalog c);

// "getXResponse" for "getXRequest".
std::string ResponseOf(std::string_view request);

// The activity locations of a business entity, on the enterprise service.
inline constexpr std::string_view kActivityLocationRequest = "getActivityLocationListRequest";
inline constexpr std::string_view kActivityLocationList = "activityLocationList";

// The application management service.
inline constexpr std::string_view kSubmitRequest = "submitApplicationRequest";
inline constexpr std::string_view kReceiveRequest = "receiveApplicationResultRequest";
inline constexpr std::string_view kVetDocumentList = "vetDocumentList";
inline constexpr std::string_view kVetDocument = "vetDocument";
inline constexpr std::string_view kStockEntryList = "stockEntryList";
inline constexpr std::string_view kStockEntry = "stockEntry";

}  // namespace vesk::sandbox::wire
