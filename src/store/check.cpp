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
constexpr int kMaxDepth = 64;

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
    Walk(meta_.root, "top-level bucket", {}, std::nullopt, 0, true);
    for (uint64_t id = format::kMetaPages; id < limit_; ++id) {
      if (seen_[id] == kUnseen) Fault("page " + std::to_string(id) + ": neither reachable nor free");
    }
  }

 private:
  enum : uint8_t { kUnseen, kReached, kFree };

  void Fault(std::string text) {
    if (out_->faults.size() < kMaxFaults) {
      out_->faults.push_back(std::move(text));
    } else if (out_->faults.size() == kMaxFaults) {
      out_->faults.push_back("more faults not shown");
    }
  }

  // Marks pages first..first+n-1 as reached; false if one was reached before
  // or lies outside, so that a loop in a damaged tree is walked only once.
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

  void CheckFreelist() {
    internal::PageSpace space{base_, page_size_, limit_};
    std::vector<uint64_t> ids;
    uint32_t overflow = 0;
    if (!internal::ReadFreelistPage(space, meta_.freelist, &ids, &overflow)) {
      Fault("page " + std::to_string(meta_.freelist) + ": not a well-formed freelist page");
      return;
    }
    Reach(meta_.freelist, uint64_t{overflow} + 1, "freelist");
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
      if (id >= limit_) continue;
      if (seen_[id] == kReached) Fault("page " + std::to_string(id) + ": free and reachable");
      seen_[id] = kFree;
    }
  }

  // Checks the elements of one page: bounds, flags, non-empty ascending keys
  // inside [lower, upper). Returns false when an element cannot be read.
  bool CheckElements(const PageRef& p, const std::string& where, std::string_view lower,
                     std::optional<std::string_view> upper, std::vector<Elem>* elems) {
    elems->resize(p.count);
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
      if (p.is_leaf()) out_->stats.used_bytes += format::NodeElementSize(e.key.size(), e.value.size());
      else out_->stats.used_bytes += format::NodeElementSize(e.key.size(), 0);
    }
    out_->stats.used_bytes += format::kPageHeaderSize;
    return true;
  }

  // Walks the subtree at pgid, whose keys must lie in [lower, upper); returns
  // its first key (empty when unreadable or empty).
  std::string_view Walk(uint64_t pgid, const std::string& bucket, std::string_view lower,
                        std::optional<std::string_view> upper, int depth, bool top) {
    std::string where = "page " + std::to_string(pgid) + " (" + bucket + ")";
    if (depth > kMaxDepth) {
      Fault(where + ": tree deeper than " + std::to_string(kMaxDepth));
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
      Reach(pgid, 1, bucket);
      return {};
    }
    if (p.id != pgid) Fault(where + ": header names page " + std::to_string(p.id));
    if (!Reach(pgid, uint64_t{p.overflow} + 1, bucket)) return {};
    (p.is_leaf() ? out_->stats.leaf_pages : out_->stats.branch_pages) += 1;
    out_->stats.overflow_pages += p.overflow;

    std::vector<Elem> elems;
    if (!CheckElements(p, where, lower, upper, &elems)) return {};
    if (p.is_leaf()) {
      CheckLeaf(elems, bucket, where, depth, top);
    } else if (elems.empty()) {
      Fault(where + ": branch without elements");
    } else {
      for (size_t i = 0; i < elems.size(); ++i) {
        std::optional<std::string_view> next = i + 1 < elems.size() ? std::optional(elems[i + 1].key) : upper;
        std::string_view first = Walk(elems[i].pgid, bucket, elems[i].key, next, depth + 1, top);
        if (first != elems[i].key) {
          Fault(where + ": branch key " + Quote(elems[i].key) + " differs from the first key " +
                Quote(first) + " of child page " + std::to_string(elems[i].pgid));
        }
      }
    }
    return elems.empty() ? std::string_view() : elems[0].key;
  }

  void CheckLeaf(const std::vector<Elem>& elems, const std::string& bucket, const std::string& where,
                 int depth, bool top) {
    out_->stats.keys += elems.size();
    for (const Elem& e : elems) {
      if (!e.is_bucket()) {
        if (top) Fault(where + ": top-level key " + Quote(e.key) + " is not a bucket");
        continue;
      }
      CheckBucket(e, (top ? "" : bucket + "/") + std::string(e.key), where, depth);
    }
  }

  void CheckBucket(const Elem& e, const std::string& name, const std::string& where, int depth) {
    ++out_->stats.buckets;
    if (e.value.size() < format::kBucketHeaderSize) {
      Fault(where + ": bucket " + Quote(e.key) + " has a value shorter than a bucket header");
      return;
    }
    auto h = format::Load<format::BucketHeader>(e.value.data());
    if (h.root != 0) {
      Walk(h.root, "bucket " + Quote(name), {}, std::nullopt, depth + 1, false);
      return;
    }
    ++out_->stats.inline_buckets;
    std::string in = "inline bucket " + Quote(name);
    PageRef p;
    if (!internal::DecodeInlinePage(e.value, &p)) {
      Fault(where + ": " + in + " is not a well-formed leaf image");
      return;
    }
    std::vector<Elem> elems;
    if (CheckElements(p, in, {}, std::nullopt, &elems)) CheckLeaf(elems, name, in, depth + 1, false);
  }

  const uint8_t* base_;
  uint64_t page_size_;
  format::Meta meta_;
  uint64_t limit_;
  CheckResult* out_;
  std::vector<uint8_t> seen_;
};

// The meta record and page header of meta page i.
Status CheckMeta(const Mapping& map, uint64_t page_size, uint64_t i, format::Meta* m,
                 std::vector<std::string>* faults) {
  uint64_t at = i * page_size;
  Status s = internal::DecodeMeta(map.data() + at, map.size() - at, m);
  std::string where = "meta page " + std::to_string(i) + ": ";
  if (!s.ok()) {
    faults->push_back(where + std::string(s.message()));
    return s;
  }
  auto h = format::Load<format::PageHeader>(map.data() + at);
  if (h.id != i || h.flags != format::kMetaPage) faults->push_back(where + "header is not a meta page header");
  if (m->page_size != page_size) {
    faults->push_back(where + "page size differs from meta page 0");
    return Status::InvalidDatabase();
  }
  return s;
}

}  // namespace

Status CheckFile(const std::string& path, Env* env, CheckResult* out) {
  if (env == nullptr) env = Env::Default();
  *out = {};
  std::unique_ptr<File> file;
  if (Status s = env->OpenFile(path, true, 0, &file); !s.ok()) return s;
  uint64_t size = 0;
  if (Status s = file->Size(&size); !s.ok()) return s;
  out->stats.file_size = size;

  uint8_t head[4096];
  size_t got = 0;
  if (Status s = file->Read(0, sizeof head, head, &got); !s.ok()) return s;
  format::Meta m0;
  uint32_t page_size = internal::DecodeMeta(head, got, &m0).ok() ? m0.page_size : env->PageSize();
  out->stats.page_size = page_size;
  if (size < 2 * uint64_t{page_size}) {
    out->faults.push_back(std::string(Status::FileSizeTooSmall().message()));
    return Status::OK();
  }
  std::shared_ptr<const Mapping> map;
  if (Status s = file->Map(size, &map); !s.ok()) return s;

  format::Meta m[2];
  Status s0 = CheckMeta(*map, page_size, 0, &m[0], &out->faults);
  Status s1 = CheckMeta(*map, page_size, 1, &m[1], &out->faults);
  if (!s0.ok() && !s1.ok()) return Status::OK();
  const format::Meta& meta = s0.ok() && (!s1.ok() || m[0].txid > m[1].txid) ? m[0] : m[1];
  out->stats.txid = meta.txid;
  out->stats.pgid = meta.pgid;
  Checker(map->data(), page_size, meta, size / page_size, out).Run();
  return Status::OK();
}

}  // namespace vesk::store
