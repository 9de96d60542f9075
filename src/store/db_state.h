// State shared by a DB and its transactions. A transaction holds it by
// shared_ptr, so ending one after its DB was destroyed is still safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "store/env.h"
#include "store/format.h"
#include "store/freelist.h"
#include "store/page_pool.h"

namespace vesk::store::internal {

struct DBState {
  Env* env = nullptr;
  bool read_only = false;
  uint32_t page_size = 0;
  std::unique_ptr<File> file;
  std::unique_ptr<FileLock> lock;

  std::mutex mu;  // guards the fields up to `readers`
  std::condition_variable writer_done;
  bool open = false;
  bool writer = false;  // a write transaction is running
  format::Meta meta{};  // the last committed meta
  // Covers at least meta.pgid pages. Replaced, never changed, when the file
  // grows; readers keep the one they began with.
  std::shared_ptr<const Mapping> map;
  std::map<uint64_t, int> readers;  // open read transactions by the txid they see
  // Set when a failed commit could not restore the meta page; no writer may
  // start after that.
  Status broken;
  // Under mu: the file's size and free pages as of the last commit (DB::usage), copied
  // from the writer's fields below when it commits.
  uint64_t committed_file_size = 0;
  uint64_t committed_free_pages = 0;

  // Touched only by the running writer (or by Open).
  uint64_t file_size = 0;
  Freelist freelist;
  uint32_t freelist_overflow = 0;  // of the freelist page named by meta
  PagePool pages;
};

// Memory of a write transaction.
struct WriteState;

}  // namespace vesk::store::internal
