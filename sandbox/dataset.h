// What the sandbox serves at one moment: the seed, the size of each catalog
// and the edits made through the control interface. A Dataset is immutable
// once published; the control interface replaces it as a whole, so an answer
// is generated from one consistent state.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/veskTime.h"
#include "sandbox/catalogs.h"

namespace vesk::sandbox {

// A change made through the control interface: a new version of the record
// at `time`, either with the fields of `patch` (the record's JSON form,
// partial) or deleting the record.
struct Edit {
  models::VeskTime time;
  bool deletion = false;
  std::string patch;
};

struct EditRef {
  uint64_t index;  // the record
  uint32_t nth;    // its nth edit
};

struct CatalogState {
  uint64_t size = 0;
  std::map<uint64_t, std::vector<Edit>> edits;  // by record index, oldest first
  std::vector<EditRef> order;                    // every edit, oldest first

  const std::vector<Edit>* EditsOf(uint64_t index) const {
    auto it = edits.find(index);
    return it == edits.end() ? nullptr : &it->second;
  }
};

struct Dataset {
  uint64_t seed = 0;
  std::array<CatalogState, kCatalogCount> catalogs;

  const CatalogState& of(Catalog c) const { return catalogs[Slot(c)]; }
  CatalogState& of(Catalog c) { return catalogs[Slot(c)]; }
  uint64_t size(Catalog c) const { return of(c).size; }
};

// The default sizes of every catalog, without edits.
Dataset InitialDataset(uint64_t seed);

}  // namespace vesk::sandbox
