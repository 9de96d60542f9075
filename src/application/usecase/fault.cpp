/*
 * Reads two things out of an answer envelope with the xml decoder: the faultcode and faultstring
 * of a SOAP fault, and whether a result carries the document or stock list element with its total
 * attribute. Each reader decodes into its own small record and falls back to an empty answer when
 * decoding fails.
 */
#include "application/usecase/fault.h"

#include "models/meta.h"
#include "xml/decode.h"

namespace vesk::application {
namespace {

struct Fault {
  std::string Code;
  std::string String;
};
constexpr auto describe(meta::Tag<Fault>) {
  return meta::record<Fault>("Fault", meta::field("Code", &Fault::Code, "Body>Fault>faultcode"),
                             meta::field("String", &Fault::String, "Body>Fault>faultstring"));
}

// The total of a list element, empty when the element (or its total) is absent.
struct ListHead {
  std::string Total;
};
constexpr auto describe(meta::Tag<ListHead>) {
  // An element without its total attribute leaves Total empty, and it counts as no list.
  return meta::record<ListHead>("ListHead", meta::field("Total", &ListHead::Total, "total,attr"));
}
struct ResultLists {
  ListHead Documents;
  ListHead Stock;
};
constexpr auto describe(meta::Tag<ResultLists>) {
  constexpr const char* kDocuments =
      "Body>receiveApplicationResultResponse>application>result>getVetDocumentListResponse>vetDocumentList";
  constexpr const char* kStock =
      "Body>receiveApplicationResultResponse>application>result>getStockEntryListResponse>stockEntryList";
  return meta::record<ResultLists>("ResultLists", meta::field("Documents", &ResultLists::Documents, kDocuments),
                                   meta::field("Stock", &ResultLists::Stock, kStock));
}

}  // namespace

ListsHeld HeldLists(std::string_view body) {
  ResultLists lists;
  // An envelope that cannot be decoded is taken to hold neither list.
  if (xml::DecodeEnvelope(body, lists)) return {};
  return {.documents = !lists.Documents.Total.empty(), .stock = !lists.Stock.Total.empty()};
}

std::string FaultText(std::string_view body) {
  Fault f;
  // The leading colon lets the caller append the text to its own message. With no fault, nothing
  // is appended.
  if (xml::DecodeEnvelope(body, f) || (f.Code.empty() && f.String.empty())) return "";
  return ": SOAP fault " + f.Code + ": " + f.String;
}

}  // namespace vesk::application
