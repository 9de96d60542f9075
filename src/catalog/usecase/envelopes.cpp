/*
 * Builds the SOAP envelopes a catalog sends to the remote service. The constructor makes, once per
 * catalog, a head and a tail for each of the three requests from the namespace declarations and
 * the operation elements. List, Changes and ByGUID then only splice their values in between,
 * writing the tags that separate those values themselves.
 */
#include "catalog/usecase/envelopes.h"

#include "config/schemas.h"
#include "nxml/escape.h"

namespace vesk::catalog {
namespace {

using config::SchemaURI;
using config::Xmlns;

std::string Open(std::string_view declarations, std::string_view operation) {
  return "<soapenv:Envelope" + std::string(declarations) + "><soapenv:Header/><soapenv:Body><ws:" +
         std::string(operation) + ">";
}

std::string Close(std::string_view operation) {
  return "</ws:" + std::string(operation) + "></soapenv:Body></soapenv:Envelope>";
}

}  // namespace

Envelopes::Envelopes(const Names& n) {
  const std::string soapenv = Xmlns("soapenv", config::kSoapEnvelopeNamespace);
  const std::string ws = Xmlns("ws", SchemaURI(config::schema::kRegistryService));
  const std::string base = SchemaURI(config::schema::kBase);

  // The list request binds the base schema to the prefix base and also declares dt, while the
  // changes and GUID requests bind it to bs, so each head, middle and tail must keep its own
  // request's prefix.
  list_head_ = Open(soapenv + ws + Xmlns("base", base) + Xmlns("dt", SchemaURI(config::schema::kDictionary)),
                    n.list_operation) +
               "<base:listOptions><base:count>";
  list_tail_ = "</base:offset></base:listOptions>" + Close(n.list_operation);

  changes_head_ = Open(soapenv + ws + Xmlns("bs", base), n.changes_operation) + "<bs:listOptions><bs:count>";
  changes_tail_ = "</bs:beginDate></bs:updateDateInterval>" + Close(n.changes_operation);

  guid_head_ = Open(Xmlns("bs", base) + ws + soapenv, n.guid_operation) + "<bs:guid>";
  guid_tail_ = "</bs:guid>" + Close(n.guid_operation);
}

// With count 100 and offset 200 the middle is 100</base:count><base:offset>200, and list_tail_
// closes the offset element.
std::string Envelopes::List(int64_t count, int64_t offset) const {
  return list_head_ + std::to_string(count) + "</base:count><base:offset>" + std::to_string(offset) + list_tail_;
}

std::string Envelopes::Changes(int64_t count, int64_t offset, const models::VeskTime& begin) const {
  return changes_head_ + std::to_string(count) + "</bs:count><bs:offset>" + std::to_string(offset) +
         "</bs:offset></bs:listOptions><bs:updateDateInterval><bs:beginDate>" + begin.String() + changes_tail_;
}

std::string Envelopes::ByGUID(std::string_view guid) const { return guid_head_ + nxml::Escaped(guid) + guid_tail_; }

}  // namespace vesk::catalog
