#include "myBusinessEntity/usecase/activity_location.h"

#include "config/schemas.h"
#include "nxml/escape.h"
#include "xml/decode.h"

namespace vesk::myBusinessEntity {
namespace {

struct ActivityLocationAnswer {
  catalog::EnterprisesList List;
};
constexpr auto describe(meta::Tag<ActivityLocationAnswer>) {
  return meta::record<ActivityLocationAnswer>(
      "ActivityLocationAnswer",
      meta::field("List", &ActivityLocationAnswer::List, "Body>getActivityLocationListResponse>activityLocationList"));
}

// Everything before the count, made once.
const std::string& Head() {
  using config::SchemaURI, config::Xmlns;
  namespace schema = config::schema;
  static const std::string head =
      "<soapenv:Envelope" + Xmlns("soapenv", config::kSoapEnvelopeNamespace) + Xmlns("bs", SchemaURI(schema::kBase)) +
      Xmlns("dt", SchemaURI(schema::kDictionary)) + Xmlns("ws", SchemaURI(schema::kRegistryService)) +
      "><soapenv:Header/><soapenv:Body><ws:getActivityLocationListRequest><bs:listOptions><bs:count>";
  return head;
}

}  // namespace

std::string ActivityLocationEnvelope(int count, int offset, std::string_view business_entity_guid) {
  return Head() + std::to_string(count) + "</bs:count><bs:offset>" + std::to_string(offset) +
         "</bs:offset></bs:listOptions><dt:businessEntity><bs:guid>" + nxml::Escaped(business_entity_guid) +
         "</bs:guid></dt:businessEntity></ws:getActivityLocationListRequest></soapenv:Body></soapenv:Envelope>";
}

Result<catalog::EnterprisesList> UnmarshallActivityLocationList(std::string_view body) {
  ActivityLocationAnswer answer;
  if (Error err = xml::DecodeEnvelope(body, answer)) return err;
  return std::move(answer.List);
}

}  // namespace vesk::myBusinessEntity
