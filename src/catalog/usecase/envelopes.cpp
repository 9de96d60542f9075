#include "catalog/usecase/envelopes.h"

#include "config/deployment.h"
#include "nxml/escape.h"

namespace vesk::catalog {
namespace {

constexpr std::string_view kSoapEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kRegistry = "/schema/cdm/registry/ws-definitions/v2";
constexpr const char* kBase = "/schema/cdm/base";
constexpr const char* kDictionary = "/schema/cdm/dictionary/v2";

std::string Declare(std::string_view prefix, std::string_view uri) {
  return " xmlns:" + std::string(prefix) + "=\"" + std::string(uri) + "\"";
}

std::string Open(std::string_view declarations, std::string_view operation) {
  return "<soapenv:Envelope" + std::string(declarations) + "><soapenv:Header/><soapenv:Body><ws:" +
         std::string(operation) + ">";
}

std::string Close(std::string_view operation) {
  return "</ws:" + std::string(operation) + "></soapenv:Body></soapenv:Envelope>";
}

}  // namespace

Envelopes::Envelopes(const Names& n) {
  const std::string soapenv = Declare("soapenv", kSoapEnvelope);
  const std::string ws = Declare("ws", config::SchemaURI(kRegistry));
  const std::string base = config::SchemaURI(kBase);

  list_head_ = Open(soapenv + ws + Declare("base", base) + Declare("dt", config::SchemaURI(kDictionary)),
                    n.list_operation) +
               "<base:listOptions><base:count>";
  list_tail_ = "</base:offset></base:listOptions>" + Close(n.list_operation);

  changes_head_ = Open(soapenv + ws + Declare("bs", base), n.changes_operation) + "<bs:listOptions><bs:count>";
  changes_tail_ = "</bs:beginDate></bs:updateDateInterval>" + Close(n.changes_operation);

  guid_head_ = Open(Declare("bs", base) + ws + soapenv, n.guid_operation) + "<bs:guid>";
  guid_tail_ = "</bs:guid>" + Close(n.guid_operation);
}

std::string Envelopes::List(int count, int offset) const {
  return list_head_ + std::to_string(count) + "</base:count><base:offset>" + std::to_string(offset) + list_tail_;
}

std::string Envelopes::Changes(int count, int offset, const models::VeskTime& begin) const {
  return changes_head_ + std::to_string(count) + "</bs:count><bs:offset>" + std::to_string(offset) +
         "</bs:offset></bs:listOptions><bs:updateDateInterval><bs:beginDate>" + begin.String() + changes_tail_;
}

std::string Envelopes::ByGUID(std::string_view guid) const { return guid_head_ + nxml::Escaped(guid) + guid_tail_; }

}  // namespace vesk::catalog
