/*
 * Records control edits and checks their patches. CheckPatch decodes a patch into a scratch record
 * of the catalog's type. MakeEdit appends the edit to the dataset inside State::Change, then
 * rebuilds the record's current version to report its identity.
 */
#include "sandbox/edits.h"

#include "json/json.h"
#include "sandbox/generate.h"
#include "sandbox/history.h"
#include "sandbox/identity.h"
#include "sandbox/state.h"

namespace vesk::sandbox {
namespace {

// The edit's time: now, at the service's offset.
models::VeskTime Now() {
  const models::VeskTime now = models::VeskTime::Now();
  // Same instant and nanoseconds, re-expressed at kZoneOffset so the stored time prints like the
  // service's other times.
  return models::VeskTime::FromUnix(now.Unix(), now.Nanosecond(), kZoneOffset);
}

}  // namespace

Error CheckPatch(Catalog c, const std::string& patch) {
  return WithRecordType(c, [&]<class T>(meta::Tag<T>) -> Error {
    // A default record; only whether the patch decodes into it matters, and the decoded fields are
    // dropped.
    T probe;
    return Error::Wrap("fields: ", json::Unmarshal(patch, probe));
  });
}

Result<MadeVersion> MakeEdit(State& state, const RecordEdit& edit) {
  MadeVersion made;
  Error err = state.Change([&](Dataset& d) -> Error {
    const std::optional<uint64_t> index = FindRecord(d, edit.catalog, edit.guid);
    if (!index) return Error::New("no record " + edit.guid + " in " + std::string(Info(edit.catalog).key));
    CatalogState& s = d.of(edit.catalog);
    std::vector<Edit>& edits = s.edits[*index];
    edits.push_back(Edit{Now(), edit.deletion, edit.patch});
    // The catalog's edits in the order made, as record and position among its edits; changes lists
    // walk this.
    s.order.push_back(EditRef{*index, static_cast<uint32_t>(edits.size() - 1)});
    WithRecordType(edit.catalog, [&]<class T>(meta::Tag<T>) {
      // Built after the push, so the version reported is the one this edit just made.
      const T record = CurrentRecord<T>(d, *index);
      made = MadeVersion{record.GUID, record.UUID, record.UpdateDate.String()};
    });
    return Error();
  });
  if (err) return err;
  return made;
}

}  // namespace vesk::sandbox
