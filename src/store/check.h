// Verification of a store file against its format, for tests and for the
// vesk-store tool. Reads the file only; it never locks or writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/env.h"
#include "store/status.h"

namespace vesk::store {

struct FileStats {
  uint32_t page_size = 0;
  uint64_t file_size = 0;
  uint64_t txid = 0;  // of the meta in use
  uint64_t pgid = 0;  // high-water mark
  uint64_t branch_pages = 0;
  uint64_t leaf_pages = 0;
  uint64_t overflow_pages = 0;  // further pages of branch and leaf pages
  uint64_t freelist_pages = 0;  // the freelist page and its overflow
  uint64_t free_pages = 0;      // listed in the freelist
  uint64_t used_bytes = 0;      // headers, elements, keys and values on branch and leaf pages
  uint64_t buckets = 0;         // nested buckets at any depth
  uint64_t inline_buckets = 0;
  uint64_t keys = 0;  // leaf entries of all buckets, nested bucket entries included

  // Bytes in use on branch and leaf pages against their size.
  double fill_ratio() const;
};

struct CheckResult {
  std::vector<std::string> faults;  // one line each; empty when the file is sound
  FileStats stats;
};

// Checks the meta pages, then walks the state of the newer valid meta: page
// ids and kinds, element bounds, key order in every page, branch keys equal
// to the first key of their child and bounding its subtree, inline bucket
// images, tree depth and bucket nesting within format::kMaxDepth, the
// freelist (ascending, in range), and that every page below pgid is reachable
// exactly once or free, never both; each page is walked at most once. A
// non-OK status means the file could not be read at all.
Status CheckFile(const std::string& path, Env* env, CheckResult* out);

}  // namespace vesk::store
