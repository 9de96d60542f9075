/*
 * Builds the SOAP request for one page of a business entity's activity locations, decodes the
 * answer into a page of enterprises, and gathers every page into one vector.
 * FetchActivityLocations takes each offset from a catalog::RecordPaging step. Each answer must
 * report the same offset that was asked for. Admit decides whether the page holds records, and
 * Advance decides whether another page follows. Any error ends the loop and returns the
 * enterprises gathered so far.
 */
#include "myBusinessEntity/usecase/activity_location.h"

#include <cstdio>

#include "catalog/paging.h"
#include "config/schemas.h"
#include "log/escape.h"
#include "nxml/escape.h"
#include "remote/client.h"
#include "xml/decode.h"

namespace vesk::myBusinessEntity {
namespace {

// The decoder reaches the list through the chain
// Body>getActivityLocationListResponse>activityLocationList; an answer without that element leaves
// List at its default.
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
  // A function-local static is initialised once, even with concurrent callers; the text ends
  // inside bs:count so that the count follows it directly.
  static const std::string head =
      "<soapenv:Envelope" + Xmlns("soapenv", config::kSoapEnvelopeNamespace) + Xmlns("bs", SchemaURI(schema::kBase)) +
      Xmlns("dt", SchemaURI(schema::kDictionary)) + Xmlns("ws", SchemaURI(schema::kRegistryService)) +
      "><soapenv:Header/><soapenv:Body><ws:getActivityLocationListRequest><bs:listOptions><bs:count>";
  return head;
}

}  // namespace

std::string ActivityLocationEnvelope(int64_t count, int64_t offset, std::string_view business_entity_guid) {
  // Only the GUID is escaped: count and offset come from std::to_string and hold only digits and a
  // minus sign.
  return Head() + std::to_string(count) + "</bs:count><bs:offset>" + std::to_string(offset) +
         "</bs:offset></bs:listOptions><dt:businessEntity><bs:guid>" + nxml::Escaped(business_entity_guid) +
         "</bs:guid></dt:businessEntity></ws:getActivityLocationListRequest></soapenv:Body></soapenv:Envelope>";
}

Result<catalog::EnterprisesList> UnmarshallActivityLocationList(std::string_view body) {
  ActivityLocationAnswer answer;
  if (Error err = xml::DecodeEnvelope(body, answer)) return err;
  return std::move(answer.List);
}

Result<std::vector<models::Enterprise>> FetchActivityLocations(const std::string& url,
                                                               std::string_view business_entity_guid,
                                                               const ActivityLocationPaging& paging,
                                                               const remote::Limits& limits) {
  const std::string what = "activity location list: ";
  std::vector<models::Enterprise> gathered;
  remote::Client client(remote::Options::FromSettings(limits));
  // The step holds the paging position across iterations; each request asks at its current offset
  // and a page_size count.
  for (catalog::RecordPaging step;;) {
    const int64_t offset = step.offset();
    Result<remote::Answer> answer =
        client.Post(url, ActivityLocationEnvelope(paging.page_size, offset, business_entity_guid));
    if (!answer.ok()) {
      std::fprintf(stderr, "%s\n", log::Escaped(answer.error().Text()).c_str());
      return answer.error();
    }
    Result<catalog::EnterprisesList> page = UnmarshallActivityLocationList(answer->body);
    if (!page.ok()) {
      std::fprintf(stderr, "%s\n", log::Escaped(page.error().Text()).c_str());
      // A page that cannot be decoded still returns the records of earlier pages together with the
      // error.
      return {std::move(gathered), page.error()};
    }
    // Remote numbers are read as 64-bit values: no sum of them overflows.
    const int64_t total = page->Total, reported = page->Offset;
    std::fprintf(stderr, "%lld %lld %lld\n", static_cast<long long>(total), static_cast<long long>(page->Count),
                 static_cast<long long>(reported));
    // An answer with no Items list counts as zero records received, which Admit then judges
    // against the total.
    const int64_t received = page->Items ? static_cast<int64_t>(page->Items->size()) : 0;
    // For example, a request at offset 200 answered with offset 0 ends the listing instead of
    // storing a page twice.
    if (reported != offset) {
      return {std::move(gathered), Error::New(what + "asked for offset " + std::to_string(offset) +
                                              ", answered at offset " + std::to_string(reported))};
    }
    Result<bool> admitted = step.Admit(received, total);
    if (!admitted.ok()) return {std::move(gathered), Error::Wrap(what, admitted.error())};
    if (!*admitted) return gathered;  // no enterprise at all, or an answer with no list
    // The cap is checked before the page is appended: with most 100000, 99500 gathered and 1000
    // received, 100500 exceeds it, so the error returns only the 99500.
    if (static_cast<int64_t>(gathered.size()) + received > paging.most) {
      return {std::move(gathered), Error::New(what + "more than " + std::to_string(paging.most) + " enterprises")};
    }
    for (models::Enterprise& e : *page->Items) gathered.push_back(std::move(e));
    // A false result from Advance means the offset has reached the total, so the gathered list is
    // complete.
    if (!step.Advance(received, total)) return gathered;
  }
}

}  // namespace vesk::myBusinessEntity
