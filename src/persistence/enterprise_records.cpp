/*
 * Finds an enterprise's bucket by the guid joined with a suffix, or answers an error naming both
 * the guid and the bucket.
 */
#include "persistence/enterprise_records.h"

namespace vesk::persistence {

Result<store::Bucket*> EnterpriseBucket(store::Tx& tx, std::string_view guid, std::string_view suffix) {
  std::string name(guid);
  name += suffix;
  if (store::Bucket* b = tx.GetBucket(name)) return b;
  return Error::New("enterprise \"" + std::string(guid) + "\" is not an own enterprise: bucket \"" + name +
                    "\" not found");
}

}  // namespace vesk::persistence
