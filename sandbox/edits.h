// New versions of catalog records made on request: at once through the
// control interface, or by a "change" rule when a matching service request
// arrives (a record changed while a synchronisation runs).
#pragma once

#include <string>

#include "base/error.h"
#include "sandbox/dataset.h"

namespace vesk::sandbox {

class State;  // state.h: its rules hold edits

struct RecordEdit {
  Catalog catalog = Catalog::kUnits;
  std::string guid;
  bool deletion = false;
  std::string patch;  // a JSON object of the record's fields; empty for a deletion
};

// The identity of the version an edit made.
struct MadeVersion {
  std::string guid;
  std::string uuid;
  std::string update_date;  // service form
};

// Refuses a patch that does not read into the catalog's record, before it is kept.
Error CheckPatch(Catalog c, const std::string& patch);

// Adds the edit's version, made now, to the dataset in force. Fails when
// the catalog holds no record with that GUID.
Result<MadeVersion> MakeEdit(State& state, const RecordEdit& edit);

}  // namespace vesk::sandbox
