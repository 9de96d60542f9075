#include "store/backup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "store/engine.h"
#include "store/freelist.h"
#include "store/meta.h"

namespace vesk::store {

using internal::TxImpl;

namespace {

// The most one piece holds, and the bytes of zeros kept for free pages: a
// multiple of every page size, so that pieces end at page bounds.
constexpr uint64_t kPieceBytes = 256 * 1024;
static_assert(kPieceBytes % 65536 == 0, "a piece holds whole pages of the largest size");

const TxImpl& Snapshot(const Tx& tx) { return static_cast<const TxImpl&>(tx); }

// The two meta pages of the copy, into zeroed bytes. Both describe the
// state: the one of its slot with its txid, the other as its predecessor
// (every state a reader sees is transaction 1 or later), so that either
// alone opens the same state and the next commit goes over the predecessor,
// as commits always go over the older meta.
void EncodeMetas(format::Meta m, uint64_t page_size, uint8_t* out) {
  internal::EncodeMetaPage(m, out + (m.txid % 2) * page_size);
  --m.txid;
  internal::EncodeMetaPage(m, out + (m.txid % 2) * page_size);
}

}  // namespace

Status Backup::Begin(DB& db, std::unique_ptr<Backup>* out) {
  std::unique_ptr<Tx> tx;
  if (Status s = db.Begin(false, &tx); !s.ok()) return s;
  const TxImpl& snap = Snapshot(*tx);
  // The reader's mapping covers every page of its state, and the engine wrote
  // or checked the freelist it names; this only keeps a broken promise from
  // reading past the mapping.
  internal::FreelistIds free;
  if (snap.pages().limit != snap.meta().pgid ||
      !internal::DecodeFreelistPage(snap.pages(), snap.meta().freelist, &free)) {
    return Status::Corruption("the state of transaction " + std::to_string(snap.meta().txid) +
                              " cannot be copied: its pages are not all mapped or its freelist is unreadable");
  }
  out->reset(new Backup(std::move(tx)));
  return Status::OK();
}

Backup::~Backup() = default;

uint64_t Backup::size() const {
  const TxImpl& snap = Snapshot(*tx_);
  return snap.meta().pgid * snap.pages().page_size;
}

uint64_t Backup::txid() const { return Snapshot(*tx_).meta().txid; }

// The meta pages are made anew, since a commit may overwrite the file's own
// meta pages meanwhile. Free pages go out as zeros: later writers may reuse
// them while this copy runs, and their bytes belong to no state. Every other
// page below the high-water mark is reachable from the state, so no writer
// touches it while the read transaction is open.
bool Backup::WriteTo(const Sink& sink) const {
  const TxImpl& snap = Snapshot(*tx_);
  const format::Meta& meta = snap.meta();
  const internal::PageSpace& space = snap.pages();
  const uint64_t page_size = space.page_size;
  auto send = [&](const uint8_t* data, uint64_t pages) {
    return sink({reinterpret_cast<const char*>(data), static_cast<size_t>(pages * page_size)});
  };

  std::vector<uint8_t> zeros(kPieceBytes, 0);
  EncodeMetas(meta, page_size, zeros.data());
  if (!send(zeros.data(), format::kMetaPages)) return false;
  std::fill_n(zeros.data(), format::kMetaPages * page_size, 0);

  internal::FreelistIds free;
  (void)internal::DecodeFreelistPage(space, meta.freelist, &free);  // Begin made sure it reads
  const uint64_t per_piece = kPieceBytes / page_size;
  uint64_t f = 0;  // the first listed page not yet passed; the list is ascending
  for (uint64_t id = format::kMetaPages; id < meta.pgid;) {
    while (f < free.count && free[f] < id) ++f;
    const uint64_t limit = std::min(meta.pgid, id + per_piece);
    uint64_t end = id + 1;
    if (f < free.count && free[f] == id) {
      for (++f; end < limit && f < free.count && free[f] == end; ++f) ++end;
      if (!send(zeros.data(), end - id)) return false;
    } else {
      end = f < free.count ? std::min(limit, free[f]) : limit;  // free[f] > id here
      if (!send(space.base + id * page_size, end - id)) return false;
    }
    id = end;
  }
  return true;
}

}  // namespace vesk::store
