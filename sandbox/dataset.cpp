/*
 * Builds the starting dataset: the given seed and every catalog at its default size, with no
 * edits.
 */
#include "sandbox/dataset.h"

namespace vesk::sandbox {

Dataset InitialDataset(uint64_t seed) {
  Dataset d;
  d.seed = seed;
  for (Catalog c : kCatalogs) d.of(c).size = Info(c).default_size;
  return d;
}

}  // namespace vesk::sandbox
