// The activity-location list request: the enterprises of one business
// entity, a page at a time, from the enterprise service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "catalog/answers.h"
#include "models/catalog.h"
#include "remote/client.h"

namespace vesk::myBusinessEntity {

// The request for `count` enterprises from `offset` on; the GUID is escaped.
std::string ActivityLocationEnvelope(int64_t count, int64_t offset, std::string_view business_entity_guid);

// The list page of an answer; a SOAP fault gives an empty page.
Result<catalog::EnterprisesList> UnmarshallActivityLocationList(std::string_view body);

// The most enterprises one listing gathers: the largest business entities
// run tens of thousands; a peer that promises more and keeps sending ends
// the listing instead of filling memory.
inline constexpr int64_t kMostActivityLocations = 100000;

struct ActivityLocationPaging {
  int64_t page_size = 0;  // records asked for per page
  int64_t most = kMostActivityLocations;
};

// Every page of the activity-location list of `business_entity_guid` from
// the enterprise service at `url`, each page's total, count and offset
// written to standard error. Pages are asked for at the offset of the
// records received so far; the list is complete once that offset reaches
// the total the last page reports. A page that does not move it there ends
// the listing with an error: a page at another offset than the one asked
// for, a page without records while the total says more (only a first
// answer with a total of 0 or none is an empty list), or more than
// `paging.most` records. On a failure the records gathered so far come
// with the error.
Result<std::vector<models::Enterprise>> FetchActivityLocations(const std::string& url,
                                                               std::string_view business_entity_guid,
                                                               const ActivityLocationPaging& paging,
                                                               const remote::Limits& limits);

}  // namespace vesk::myBusinessEntity
