/*
 * Opens or creates the store file and hands out transactions on it. Open fills a DBState: it opens
 * the file and, unless read-only, locks it, then writes a four-page file when the file is empty.
 * It then reads the page size and both metas, maps the current state and loads and checks the
 * freelist. Read transactions are counted under the mutex by the txid they see, and only one
 * writer runs at a time, waiting on writer_done. Each writer gets a clone of the freelist after
 * pages no reader still needs are released. View and Update wrap Begin with a rollback or a
 * commit.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "store/db_state.h"
#include "store/engine.h"
#include "store/meta.h"
#include "store/write_state.h"

namespace vesk::store {

using internal::DBImpl;
using internal::DBState;
using internal::TxImpl;

namespace {

// Pages 0 and 1 are metas of transactions 0 and 1, page 2 an empty freelist,
// page 3 the empty leaf of the top-level bucket.
Status WriteNewFile(File& file, uint32_t page_size) {
  std::vector<uint8_t> buf(4 * size_t{page_size}, 0);
  for (uint64_t txid = 0; txid < 2; ++txid) {
    format::Meta m{};
    m.magic = format::kMagic;
    m.version = format::kVersion;
    m.page_size = page_size;
    m.root = 3;
    m.freelist = 2;
    m.pgid = 4;
    m.txid = txid;
    internal::EncodeMetaPage(m, buf.data() + txid * page_size);
  }
  format::Store(buf.data() + 2 * page_size, format::PageHeader{2, format::kFreelistPage, 0, 0});
  format::Store(buf.data() + 3 * page_size, format::PageHeader{3, format::kLeafPage, 0, 0});
  ConstBuffer b{buf.data(), buf.size()};
  // All four pages go out in one write; a failed write returns before Sync.
  if (Status s = file.Write(0, {&b, 1}); !s.ok()) return s;
  return file.Sync();
}

Status LoadFreelist(DBState& st, uint64_t file_size) {
  const format::Meta& m = st.meta;
  // The new file already holds four pages. Example: page size 4096 and a file of 16384 bytes allow
  // at most 4 pages, so a pgid of 5 fails.
  if (m.pgid < 4 || m.pgid > file_size / st.page_size) return Status::FileSizeTooSmall();
  if (m.root < format::kMetaPages || m.root >= m.pgid) {
    return Status::Corruption("meta names root page " + std::to_string(m.root) +
                              " outside the file");
  }
  internal::PageSpace space{st.map->data(), st.page_size, m.pgid};
  std::vector<uint64_t> ids;
  if (!internal::ReadFreelistPage(space, m.freelist, &ids, &st.freelist_overflow)) {
    return Status::Corruption("page " + std::to_string(m.freelist) +
                              " is not a well-formed freelist page");
  }
  // The ids must be strictly ascending, which also rejects duplicates, and must lie in
  // [kMetaPages, pgid).
  for (size_t i = 0; i < ids.size(); ++i) {
    bool in_range = ids[i] >= format::kMetaPages && ids[i] < m.pgid;
    if (!in_range || (i > 0 && ids[i] <= ids[i - 1])) {
      return Status::Corruption("freelist page " + std::to_string(m.freelist) +
                                ": page numbers out of order or range");
    }
  }
  // A live page listed as free would be handed out and overwritten by a
  // later commit. The pages the meta names are the ones known without a walk.
  internal::PageRef root;
  // If the root's header cannot be read, the root is taken as a single page.
  uint64_t root_pages = space.Page(m.root, &root) ? uint64_t{root.overflow} + 1 : 1;
  struct Live {
    const char* what;
    uint64_t first, pages;
  };
  const Live live[] = {{"root", m.root, root_pages},
                       {"freelist", m.freelist, uint64_t{st.freelist_overflow} + 1}};
  for (const Live& l : live) {
    // Example: a root at page 10 with overflow 2 spans pages 10 to 12. With free ids {5, 11},
    // lower_bound yields 11, which is below 13, so the root's page is reported.
    auto it = std::lower_bound(ids.begin(), ids.end(), l.first);
    if (it != ids.end() && *it < l.first + l.pages) {
      return Status::Corruption("freelist page " + std::to_string(m.freelist) + " lists page " +
                                std::to_string(*it) + ", which is in use as the " + l.what + " page");
    }
  }
  // The freelist is replaced only after every check has passed.
  st.freelist.Reset(std::move(ids));
  return Status::OK();
}

Status OpenState(const std::string& path, const Options& options, DBState& st) {
  st.env = options.env != nullptr ? options.env : Env::Default();
  st.read_only = options.read_only;
  if (Status s = st.env->OpenFile(path, st.read_only, options.file_mode, &st.file); !s.ok()) return s;
  if (!st.read_only) {
    // The lock is taken on a separate file; a read-only opener takes none.
    if (Status s = st.env->LockFile(path + ".lock", options.file_mode, &st.lock); !s.ok()) return s;
  }
  uint64_t size = 0;
  if (Status s = st.file->Size(&size); !s.ok()) return s;
  // Only a writable opener initialises an empty file.
  if (size == 0 && !st.read_only) {
    if (Status s = WriteNewFile(*st.file, st.env->PageSize()); !s.ok()) return s;
    // The file's own flush does not cover its entry in the directory.
    if (Status s = st.env->SyncDir(path); !s.ok()) return s;
    // The size of the four pages just written is used without asking the file again.
    size = 4 * uint64_t{st.env->PageSize()};
  }
  if (Status s = internal::ReadPageSize(*st.file, st.env->PageSize(), &st.page_size); !s.ok()) {
    return s;
  }
  // The file must hold both meta pages.
  if (size < 2 * uint64_t{st.page_size}) return Status::FileSizeTooSmall();
  internal::MetaPair metas;
  if (Status s = internal::ReadFileMetas(*st.file, st.page_size, &metas); !s.ok()) return s;
  if (Status s = metas.Current(&st.meta); !s.ok()) return s;

  // The mapping step of the state; a read-only opener maps only the state,
  // since it may not extend the file.
  st.file_size = size;
  uint64_t state = internal::StateBytes(st.meta, size, st.page_size);
  uint64_t map_size = st.read_only ? state : format::MapSize(state, st.page_size);
  // The file is extended before mapping, so that the mapped range lies inside it.
  if (map_size > size) {
    if (Status s = st.file->Truncate(map_size); !s.ok()) return s;
    st.file_size = map_size;
  }
  if (Status s = st.file->Map(map_size, &st.map); !s.ok()) return s;
  // Pages the meta counts must have been in the file before it was extended.
  return LoadFreelist(st, size);
}

}  // namespace

Status DB::Open(const std::string& path, const Options& options, std::unique_ptr<DB>* out) {
  auto st = std::make_shared<DBState>();
  Status s = OpenState(path, options, *st);
  // Releases what OpenState acquired; the lock's release status is ignored, so the open error is
  // what the caller gets.
  if (!s.ok()) {
    st->map.reset();
    st->file.reset();
    if (st->lock) (void)st->lock->Release();
    return s;
  }
  st->open = true;
  // Seeded from the open state, so usage() has figures before the first commit.
  st->committed_file_size = st->file_size;
  st->committed_free_pages = st->freelist.size();
  *out = std::make_unique<DBImpl>(path, std::move(st));
  return Status::OK();
}

DBImpl::~DBImpl() { (void)Close(); }

uint32_t DBImpl::page_size() const { return state_->page_size; }

DB::Usage DBImpl::usage() const {
  std::lock_guard lock(state_->mu);
  return {state_->committed_file_size, state_->meta.pgid, state_->committed_free_pages};
}

Status DBImpl::Close() {
  DBState& st = *state_;
  std::unique_lock lock(st.mu);
  // Close waits for a running writer to end. Read transactions keep their own mapping through
  // their shared_ptr.
  st.writer_done.wait(lock, [&] { return !st.writer; });
  if (!st.open) return Status::OK();
  st.open = false;
  st.map.reset();
  std::unique_ptr<File> file = std::move(st.file);
  std::unique_ptr<FileLock> file_lock = std::move(st.lock);
  // The file and the lock are released outside the mutex. The notify wakes writers waiting in
  // Begin, which then see the store closed.
  lock.unlock();
  st.writer_done.notify_all();
  file.reset();
  return file_lock ? file_lock->Release() : Status::OK();
}

Status DBImpl::Begin(bool writable, std::unique_ptr<Tx>* out) {
  DBState& st = *state_;
  std::unique_lock lock(st.mu);
  if (!writable) {
    if (!st.open) return Status::DatabaseNotOpen();
    out->reset(new TxImpl(state_, false, st.meta, st.map));
    ++st.readers[st.meta.txid];
    return Status::OK();
  }
  if (st.read_only) return Status::ReadOnly();
  // Waits until no writer runs or the store is closed.
  st.writer_done.wait(lock, [&] { return !st.writer || !st.open; });
  if (!st.open) return Status::DatabaseNotOpen();
  // Once a commit has left the meta broken, every later writer gets that status.
  if (!st.broken.ok()) return st.broken;
  st.writer = true;
  format::Meta meta = st.meta;
  std::shared_ptr<const Mapping> map = st.map;
  // Pages freed by transaction t are unreachable from meta t on, so readers
  // of t or later no longer need them.
  uint64_t oldest = st.readers.empty() ? meta.txid : st.readers.begin()->first;
  lock.unlock();

  // Runs outside the mutex because only the running writer touches the freelist.
  st.freelist.Release(oldest);
  ++meta.txid;
  auto tx = std::unique_ptr<TxImpl>(new TxImpl(state_, true, meta, std::move(map)));
  // The writer allocates from its own clone of the freelist.
  tx->w_->freelist = st.freelist.Clone();
  tx->w_->freelist_overflow = st.freelist_overflow;
  *out = std::move(tx);
  return Status::OK();
}

// fn's error comes first, then any damage the transaction recorded; the transaction is always
// rolled back.
Status DB::View(const std::function<Status(Tx&)>& fn) {
  std::unique_ptr<Tx> tx;
  if (Status s = Begin(false, &tx); !s.ok()) return s;
  Status s = fn(*tx);
  if (s.ok()) s = tx->status();
  (void)tx->Rollback();
  return s;
}

// Commits only when fn succeeds and returns the commit's status.
Status DB::Update(const std::function<Status(Tx&)>& fn) {
  std::unique_ptr<Tx> tx;
  if (Status s = Begin(true, &tx); !s.ok()) return s;
  Status s = fn(*tx);
  if (!s.ok()) {
    (void)tx->Rollback();
    return s;
  }
  return tx->Commit();
}

}  // namespace vesk::store
