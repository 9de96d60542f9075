#include <algorithm>
#include <cstring>
#include <string>

#include "store/db_state.h"
#include "store/engine.h"
#include "store/meta.h"
#include "store/node.h"
#include "store/write_state.h"

namespace vesk::store::internal {

std::string_view Arena::Save(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (bytes.size() > kBlock / 4) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes.size()));
    std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
    return {blocks_.back().get(), bytes.size()};
  }
  if (left_ < bytes.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    cur_ = blocks_.back().get();
    left_ = kBlock;
  }
  char* at = cur_;
  std::memcpy(at, bytes.data(), bytes.size());
  cur_ += bytes.size();
  left_ -= bytes.size();
  return {at, bytes.size()};
}

TxImpl::TxImpl(std::shared_ptr<DBState> db, bool writable, const format::Meta& meta,
               std::shared_ptr<const Mapping> map)
    : db_(std::move(db)),
      map_(std::move(map)),
      meta_(meta),
      writable_(writable),
      root_(this, format::BucketHeader{meta.root, meta.sequence}, PageRef{}, 0) {
  space_.base = map_->data();
  space_.page_size = db_->page_size;
  space_.limit = std::min<uint64_t>(meta_.pgid, map_->size() / db_->page_size);
  if (writable_) w_ = std::make_unique<WriteState>();
}

TxImpl::~TxImpl() {
  if (!closed_) End(false, nullptr);
}

bool TxImpl::Page(uint64_t pgid, PageRef* out) {
  if (space_.Page(pgid, out)) return true;
  if (pgid < format::kMetaPages || pgid >= space_.limit) {
    Damaged(Status::Corruption("page " + std::to_string(pgid) + " is outside the tree (pgid " +
                               std::to_string(meta_.pgid) + ")"));
  } else {
    Damaged(Status::Corruption("page " + std::to_string(pgid) +
                               " is not a well-formed branch or leaf page"));
  }
  return false;
}

void TxImpl::Damaged(Status s) {
  if (error_.ok()) error_ = std::move(s);
}

Node* TxImpl::NewNode(BucketImpl* bucket, bool is_leaf) {
  w_->nodes.emplace_back(bucket, is_leaf);
  return &w_->nodes.back();
}

std::string_view TxImpl::Save(std::string_view bytes) { return w_->arena.Save(bytes); }

// A buffer for a page image of `size` bytes at newly allocated pages, the
// bytes past the image zeroed.
uint8_t* TxImpl::Allocate(uint64_t size, uint64_t* pgid, uint32_t* overflow) {
  uint64_t pages = format::PagesFor(size, page_size());
  uint64_t id = w_->freelist.Allocate(pages);
  if (id == 0) {
    id = meta_.pgid;
    meta_.pgid += pages;
  }
  std::unique_ptr<uint8_t[]> buf = db_->pages.Take(pages, page_size());
  std::memset(buf.get() + size, 0, pages * page_size() - size);
  w_->dirty.push_back({id, pages, std::move(buf)});
  *pgid = id;
  *overflow = static_cast<uint32_t>(pages - 1);
  return w_->dirty.back().data.get();
}

void TxImpl::Free(uint64_t pgid, uint32_t overflow) {
  w_->freelist.Free(meta_.txid, pgid, uint64_t{overflow} + 1);
}

uint64_t TxImpl::split_size() const { return format::SplitSize(page_size(), w_->fill_whole); }

Status TxImpl::FillPagesWhole() {
  if (closed_) return Status::TxClosed();
  if (!writable_) return Status::TxNotWritable();
  w_->fill_whole = true;
  return Status::OK();
}

Status TxImpl::Rollback() {
  if (closed_) return Status::TxClosed();
  End(false, nullptr);
  return Status::OK();
}

Status TxImpl::Commit() {
  if (closed_) return Status::TxClosed();
  if (!writable_) return Status::TxNotWritable();
  // A writer that changed no page (it has no node) leaves the file as it
  // is: nothing to write or flush, and the state keeps its number.
  if (error_.ok() && w_->nodes.empty()) {
    End(false, nullptr);
    return Status::OK();
  }
  Status s = error_;
  std::shared_ptr<const Mapping> grown;
  if (s.ok()) s = WriteChanges();
  if (s.ok()) s = GrowFile(&grown);
  if (s.ok()) s = WritePages();
  if (s.ok()) s = WriteMeta();
  End(s.ok(), std::move(grown));
  return s;
}

// Rebalance, split and allocate, then the freelist; all in memory.
Status TxImpl::WriteChanges() {
  root_.Rebalance();
  if (!error_.ok()) return error_;
  if (Status s = root_.Spill(); !s.ok()) return s;
  if (!error_.ok()) return error_;
  meta_.root = root_.header_.root;
  return WriteFreelist();
}

Status TxImpl::WriteFreelist() {
  Free(meta_.freelist, db_->freelist_overflow);
  uint64_t id = 0;
  uint64_t size = format::FreelistSize(w_->freelist.size());
  uint8_t* buf = Allocate(size, &id, &w_->freelist_overflow);
  // The pages just taken left the list, so the image may come out shorter.
  std::vector<uint64_t> ids = w_->freelist.All();
  uint64_t used = format::FreelistSize(ids.size());
  std::memset(buf + used, 0, size - used);
  WriteFreelistPage(id, w_->freelist_overflow, ids, buf);
  meta_.freelist = id;
  return Status::OK();
}

// Extends the file to the next mapping step when the new pages need it, and
// maps that step for the readers that begin after this commit. When the
// address space has no room for the mapping, the file stays extended
// (Windows refuses to shrink a mapped file); it costs disk space only, since
// a later growth maps its own step and an opener the state's.
Status TxImpl::GrowFile(std::shared_ptr<const Mapping>* grown) {
  uint64_t needed = meta_.pgid * page_size();
  if (needed <= map_->size()) return Status::OK();
  uint64_t size = format::MapSize(needed, page_size());
  if (size > db_->file_size) {
    if (Status s = db_->file->Truncate(size); !s.ok()) return s;
    db_->file_size = size;
  }
  return db_->file->Map(size, grown);
}

// All new pages in ascending order, contiguous ones in one write, then a flush.
Status TxImpl::WritePages() {
  auto& dirty = w_->dirty;
  std::sort(dirty.begin(), dirty.end(),
            [](const DirtyPage& a, const DirtyPage& b) { return a.pgid < b.pgid; });
  std::vector<ConstBuffer> run;
  uint64_t run_start = 0, run_end = 0;
  auto flush = [&]() -> Status {
    if (run.empty()) return Status::OK();
    Status s = db_->file->Write(run_start * page_size(), run);
    run.clear();
    return s;
  };
  for (const DirtyPage& d : dirty) {
    if (run.empty() || d.pgid != run_end) {
      if (Status s = flush(); !s.ok()) return s;
      run_start = d.pgid;
    }
    run.push_back({d.data.get(), static_cast<size_t>(d.pages * page_size())});
    run_end = d.pgid + d.pages;
  }
  if (Status s = flush(); !s.ok()) return s;
  return db_->file->Sync();
}

// The meta goes to page txid mod 2, over the older of the two states. If that
// fails, the page gets its old bytes back, so that a reopen still finds the
// state this commit started from and not a half-written or unsynced one.
Status TxImpl::WriteMeta() {
  uint64_t slot = meta_.txid % 2;
  uint64_t offset = slot * page_size();
  std::vector<uint8_t> page(page_size(), 0);
  EncodeMetaPage(meta_, page.data());
  std::vector<uint8_t> old(map_->data() + offset, map_->data() + offset + page_size());
  ConstBuffer buf{page.data(), page.size()};
  Status s = db_->file->Write(offset, {&buf, 1});
  if (s.ok()) s = db_->file->Sync();
  if (s.ok()) return s;
  ConstBuffer restore{old.data(), old.size()};
  Status r = db_->file->Write(offset, {&restore, 1});
  if (r.ok()) r = db_->file->Sync();
  if (!r.ok()) {
    std::lock_guard lock(db_->mu);
    db_->broken = Status::IOError("meta page not restored after a failed commit (" +
                                  std::string(r.message()) + "); reopen the file");
  }
  return s;
}

void TxImpl::End(bool committed, std::shared_ptr<const Mapping> grown) {
  closed_ = true;
  DBState& db = *db_;
  if (writable_) {
    for (DirtyPage& d : w_->dirty) db.pages.Give(std::move(d.data), d.pages, page_size());
    if (committed) {
      db.freelist = std::move(w_->freelist);
      db.freelist_overflow = w_->freelist_overflow;
    }
    {
      std::lock_guard lock(db.mu);
      if (committed) {
        db.meta = meta_;
        if (grown) db.map = std::move(grown);
        db.committed_file_size = db.file_size;
        db.committed_free_pages = db.freelist.size();
      }
      db.writer = false;
    }
    db.writer_done.notify_all();
    w_.reset();
  } else {
    std::lock_guard lock(db.mu);
    auto it = db.readers.find(meta_.txid);
    if (--it->second == 0) db.readers.erase(it);
  }
  map_.reset();
}

}  // namespace vesk::store::internal
