// The activity-location list request: the enterprises of one business
// entity, a page at a time, from the enterprise service.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "catalog/answers.h"

namespace vesk::myBusinessEntity {

// The request for `count` enterprises from `offset` on; the GUID is escaped.
std::string ActivityLocationEnvelope(int count, int offset, std::string_view business_entity_guid);

// The list page of an answer; a SOAP fault gives an empty page.
Result<catalog::EnterprisesList> UnmarshallActivityLocationList(std::string_view body);

}  // namespace vesk::myBusinessEntity
