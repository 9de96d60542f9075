// A consistent copy of an open store file, made from one read transaction
// while writers go on. The copy is a store file of its own: it opens, passes
// the checker and holds exactly the state committed when the backup began.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "store/status.h"
#include "store/store.h"

namespace vesk::store {

class Backup {
 public:
  // Takes in pieces, in file order; a piece stays valid during the call only.
  // Answers false to stop the copy (its reader is gone).
  using Sink = std::function<bool(std::string_view piece)>;

  // Begins the read transaction whose state the copy holds. Until the Backup
  // is destroyed, writers do not reuse the pages of that state, so a backup
  // left open makes the file grow.
  static Status Begin(DB& db, std::unique_ptr<Backup>* out);
  ~Backup();  // ends the read transaction
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;

  // Bytes of the copy: the pages of the state, up to its first page never
  // allocated.
  uint64_t size() const;
  // The transaction whose state the copy holds.
  uint64_t txid() const;

  // Hands the whole copy to `sink`, reading the pages of the state where they
  // are mapped; private memory stays a few hundred KiB whatever the size.
  // False when the sink stopped it.
  bool WriteTo(const Sink& sink) const;

 private:
  explicit Backup(std::unique_ptr<Tx> tx) : tx_(std::move(tx)) {}
  std::unique_ptr<Tx> tx_;
};

}  // namespace vesk::store
