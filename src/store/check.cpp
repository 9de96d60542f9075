#include "store/check.h"

#include <optional>
#include <string_view>

#include "store/freelist.h"
#include "store/meta.h"
#include "store/page.h"

namespace vesk::store {

using internal::Elem;
using internal::PageRef;

double FileStats::fill_ratio() const {
  uint64_t pages = branch_pages + leaf_pages + overflow_pages;
  return pages == 0 ? 0.0 : static_cast<double>(used_bytes) / static_cast<double>(pages * page_size);
}

namespace {

constexpr size_t kMaxFaults = 1000;

std::string Quote(std::string_view key) {
  std::string out = "\"";
  for (unsigned char c : key.substr(0, 40)) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (key.size() > 40) out += "...";
  return out + "\"";
}

class Checker {
 public:
  Checker(const uint8_t* base, uint64_t page_size, const format::Meta& meta, uint64_t file_pages,
          CheckResult* out)
      : base_(base), page_size_(page_size), meta_(meta), out_(out) {
    limit_ = std::min(meta.pgid, file_pages);
    seen_.assign(limit_, kUnseen);
  }

  void Run() {
    if (meta_.pgid > limit_) {
      Fault("meta pgid " + std::to_string(meta_.pgid) + " lies past the end of the file (" +
            std::to_string(limit_) + " pages)");
    }
    for (uint64_t i = 0; i < std::min<uint64_t>(limit_, format::kMetaPages); ++i) seen_[i] = kReached;
    CheckFreelist();
    WalkTree(meta_.root, {"", 0, "top-level bucket"});
    for (uint64_t id = format::kMetaPages; id < limit_; ++id) {
      if (seen_[id] == kUnseen) Fault("page " + std::to_string(id) + ": neither reachable nor free");
    }
  }

 private:
  enum : uint8_t { kUnseen, kReached, kFree };

  // The bucket that a page or inline image belongs to.
  struct Scope {
    std::string path;   // names from the top level down, joined by "/"; empty for the top level
    size_t nesting;     // 0 for the top level
    std::string label;  // how faults name it
  };

  void Fault(std::string text) {
    if (out_->faults.size() < kMaxFaults) {
      out_->faults.push_back(std::move(text));
    } else if (out_->faults.size() == kMaxFaults) {
      out_->faults.push_back("more faults not shown");
    }
  }

  // Marks pages first..first+n-1 as reached; false if one was reached before,
  // so that every page is walked at most once, however often a damaged tree
  // points at it.
  bool Reach(uint64_t first, uint64_t n, const std::string& what) {
    bool ok = true;
    for (uint64_t id = first; id < first + n && id < limit_; ++id) {
      if (seen_[id] == kReached) {
        Fault("page " + std::to_string(id) + ": reachable twice (again as " + what + ")");
        ok = false;
      } else if (seen_[id] == kFree) {
        Fault("page " + std::to_string(id) + ": reachable (as " + what + ") and free");
      }
      seen_[id] = kReached;
    }
    return ok;
  }

  // Marks the listed pages free before anything is reached, so that every
  // reachable page that the freelist lists, its own included, is named.
  void CheckFreelist() {
    internal::PageSpace space{base_, page_size_, limit_};
    std::vector<uint64_t> ids;
    uint32_t overflow = 0;
    if (!internal::ReadFreelistPage(space, meta_.freelist, &ids, &overflow)) {
      Fault("page " + std::to_string(meta_.freelist) + ": not a well-formed freelist page");
      return;
    }
    out_->stats.freelist_pages = uint64_t{overflow} + 1;
    out_->stats.free_pages = ids.size();
    for (size_t i = 0; i < ids.size(); ++i) {
      uint64_t id = ids[i];
      if (i > 0 && id <= ids[i - 1]) {
        Fault("freelist: page " + std::to_string(id) + " out of order after " +
              std::to_string(ids[i - 1]));
      }
      if (id < format::kMetaPages || id >= meta_.pgid) {
        Fault("freelist: page " + std::to_string(id) + " out of range");
        continue;
      }
      if (id < limit_) seen_[id] = kFree;
    }
    Reach(meta_.freelist, uint64_t{overflow} + 1, "freelist");
  }

  // Checks the elements of one page: bounds, flags, non-empty ascending keys
  // inside [lower, upper). Counts their bytes as used when they lie on a page
  // of their own; the bytes of an inline image count in the value holding it.
  // Returns false when an element cannot be read.
  bool CheckElements(const PageRef& p, const std::string& where, std::string_view lower,
                     std::optional<std::string_view> upper, bool own_page, std::vector<Elem>* elems) {
    elems->resize(p.count);
    uint64_t used = format::kPageHeaderSize;
    for (uint32_t i = 0; i < p.count; ++i) {
      Elem& e = (*elems)[i];
      if (!p.Get(i, &e)) {
        Fault(where + ": element " + std::to_string(i) + " lies outside the page");
        return false;
      }
      if (e.key.empty()) Fault(where + ": element " + std::to_string(i) + " has an empty key");
      if (p.is_leaf() && (e.flags & ~format::kBucketLeafFlag) != 0) {
        Fault(where + ": element " + std::to_string(i) + " has unknown flags");
      }
      if (i > 0 && e.key <= (*elems)[i - 1].key) {
        Fault(where + ": key " + Quote(e.key) + " not above the key before it");
      }
      if (e.key < lower || (upper && e.key >= *upper)) {
        Fault(where + ": key " + Quote(e.key) + " outside the range its parent gives");
      }
      used += format::NodeElementSize(e.key.size(), p.is_leaf() ? e.value.size() : 0);
    }
    if (own_page) out_->stats.used_bytes += used;
    return true;
  }

  // A branch on the path of WalkTree, with the child to walk next.
  struct Level {
    std::string where;
    std::vector<Elem> elems;
    std::optional<std::string_view> upper;  // the bound its parent gives
    size_t next = 0;
  };

  // Walks the tree of a bucket. Without recursion: each of kMaxDepth nested
  // buckets may have a tree kMaxDepth levels deep.
  void WalkTree(uint64_t root, const Scope& bucket) {
    std::vector<Level> path;
    Visit(root, bucket, {}, std::nullopt, &path);
    while (!path.empty()) {
      Level& branch = path.back();
      if (branch.next == branch.elems.size()) {
        path.pop_back();
        continue;
      }
      const Elem child = branch.elems[branch.next++];
      std::optional<std::string_view> upper =
          branch.next < branch.elems.size() ? std::optional(branch.elems[branch.next].key) : branch.upper;
      std::string where = branch.where;  // Visit may push and move `branch`
      std::string_view first = Visit(child.pgid, bucket, child.key, upper, &path);
      if (first != child.key) {
        Fault(where + ": branch key " + Quote(child.key) + " differs from the first key " + Quote(first) +
              " of child page " + std::to_string(child.pgid));
      }
    }
  }

  // Checks page pgid, one level below the branches on `path`, whose keys must
  // lie in [lower, upper); a branch with elements goes on the path for its
  // children to be walked. Returns the page's first key (empty when
  // unreadable or empty).
  std::string_view Visit(uint64_t pgid, const Scope& bucket, std::string_view lower,
                         std::optional<std::string_view> upper, std::vector<Level>* path) {
    std::string where = "page " + std::to_string(pgid) + " (" + bucket.label + ")";
    if (path->size() >= format::kMaxDepth) {
      Fault(where + ": tree deeper than " + std::to_string(format::kMaxDepth) + " levels");
      return {};
    }
    if (pgid < format::kMetaPages || pgid >= limit_) {
      Fault(where + ": page id outside the file (pgid " + std::to_string(meta_.pgid) + ")");
      return {};
    }
    PageRef p;
    const uint8_t* data = base_ + pgid * page_size_;
    if (!internal::DecodeTreePage(data, (limit_ - pgid) * page_size_, page_size_, &p)) {
      Fault(where + ": not a well-formed branch or leaf page");
      Reach(pgid, 1, bucket.label);
      return {};
    }
    if (p.id != pgid) Fault(where + ": header names page " + std::to_string(p.id));
    if (!Reach(pgid, uint64_t{p.overflow} + 1, bucket.label)) return {};
    (p.is_leaf() ? out_->stats.leaf_pages : out_->stats.branch_pages) += 1;
    out_->stats.overflow_pages += p.overflow;

    std::vector<Elem> elems;
    if (!CheckElements(p, where, lower, upper, true, &elems)) return {};
    std::string_view first = elems.empty() ? std::string_view() : elems[0].key;
    if (p.is_leaf()) {
      CheckLeaf(elems, bucket, where);
    } else if (elems.empty()) {
      Fault(where + ": branch without elements");
    } else {
      path->push_back({std::move(where), std::move(elems), upper});
    }
    return first;
  }

  void CheckLeaf(const std::vector<Elem>& elems, const Scope& bucket, const std::string& where) {
    out_->stats.keys += elems.size();
    for (const Elem& e : elems) {
      if (e.is_bucket()) {
        CheckBucket(e, bucket, where);
      } else if (bucket.nesting == 0) {
        Fault(where + ": top-level key " + Quote(e.key) + " is not a bucket");
      }
    }
  }

  void CheckBucket(const Elem& e, const Scope& parent, const std::string& where) {
    std::string path = parent.nesting == 0 ? std::string(e.key) : parent.path + "/" + std::string(e.key);
    if (parent.nesting >= format::kMaxDepth) {
      Fault(where + ": bucket " + Quote(path) + " nests buckets deeper than " +
            std::to_string(format::kMaxDepth));
      return;
    }
    ++out_->stats.buckets;
    if (e.value.size() < format::kBucketHeaderSize) {
      Fault(where + ": bucket " + Quote(path) + " has a value shorter than a bucket header");
      return;
    }
    auto h = format::Load<format::BucketHeader>(e.value.data());
    if (h.root != 0) {
      WalkTree(h.root, {path, parent.nesting + 1, "bucket " + Quote(path)});
      return;
    }
    ++out_->stats.inline_buckets;
    Scope in{path, parent.nesting + 1, "inline bucket " + Quote(path)};
    PageRef p;
    if (!internal::DecodeInlinePage(e.value, &p)) {
      Fault(where + ": " + in.label + " is not a well-formed leaf image");
      return;
    }
    std::vector<Elem> elems;
    if (CheckElements(p, in.label, {}, std::nullopt, false, &elems)) CheckLeaf(elems, in, in.label);
  }

  const uint8_t* base_;
  uint64_t page_size_;
  format::Meta meta_;
  uint64_t limit_;
  CheckResult* out_;
  std::vector<uint8_t> seen_;
};

}  // namespace

Status CheckFile(const std::string& path, Env* env, CheckResult* out) {
  if (env == nullptr) env = Env::Default();
  *out = {};
  std::unique_ptr<File> file;
  if (Status s = env->OpenFile(path, true, 0, &file); !s.ok()) return s;
  uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return s;
  out->stats.file_size = size;

  uint32_t page_size = 0;
  if (Status s = internal::ReadPageSize(*file, env->PageSize(), &page_size); !s.ok()) return s;
  out->stats.page_size = page_size;
  if (size < 2 * uint64_t{page_size}) {
    out->faults.push_back(std::string(Status::FileSizeTooSmall().message()));
    return Status::OK();
  }
  internal::MetaPair metas;
  if (Status s = internal::ReadFileMetas(*file, page_size, &metas); !s.ok()) return s;
  format::Meta meta;
  const bool usable = metas.Current(&meta).ok();
  // The pages past the state in use are never read; with neither meta
  // valid, none are.
  std::shared_ptr<const Mapping> map;
  if (usable) {
    if (Status s = file->Map(internal::StateBytes(meta, size, page_size), &map); !s.ok()) return s;
  }
  for (uint64_t i = 0; i < 2; ++i) {
    std::string where = "meta page " + std::to_string(i) + ": ";
    if (!metas.status[i].ok()) {
      out->faults.push_back(where + std::string(metas.status[i].message()));
      continue;
    }
    auto h = format::Load<format::PageHeader>(map->data() + i * page_size);
    if (h.id != i || h.flags != format::kMetaPage) {
      out->faults.push_back(where + "header is not a meta page header");
    }
  }
  if (!usable) return Status::OK();
  out->stats.txid = meta.txid;
  out->stats.pgid = meta.pgid;
  Checker(map->data(), page_size, meta, size / page_size, out).Run();
  return Status::OK();
}

}  // namespace vesk::store
