#include "nxml/describe.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "nxml/errors.h"

namespace vesk::nxml::detail {
namespace {

std::string_view AnnotationOf(const EntryInfo& e, Mode mode) { return mode == Mode::kPrefixed ? e.nxml : e.xml; }

// The name a record type gives itself through its own XMLName entry (one
// taken in from an embedded record does not count here).
std::optional<Name> DeclaredXMLName(const TypeInfo& t, Mode mode) {
  if (t.kind != Kind::kRecord || mode != Mode::kPrefixed) return std::nullopt;
  for (const EntryInfo& e : t.entries) {
    if (e.what != EntryInfo::What::kXMLName) continue;
    const std::string owner = t.full_name();
    Result<Annotation> a = ParseAnnotation(e.nxml, {e.name, owner, true});
    if (a.ok() && !a->skip && !a->name.empty()) return Name{a->xmlns, a->name};
    return std::nullopt;
  }
  return std::nullopt;
}

// Two fields collide when they would be written to the same place: same
// mode, no two different namespaces, and the same name on the same level,
// or one's name standing where the other has a parent.
bool Collide(const FieldDesc& a, const FieldDesc& b) {
  if (a.FieldMode() != b.FieldMode()) return false;
  if (!a.name.space.empty() && !b.name.space.empty() && a.name.space != b.name.space) return false;
  const std::size_t common = std::min(a.parents.size(), b.parents.size());
  if (!std::equal(a.parents.begin(), a.parents.begin() + common, b.parents.begin())) return false;
  if (a.parents.size() > b.parents.size()) return a.parents[common] == b.name.local;
  if (a.parents.size() < b.parents.size()) return b.parents[common] == a.name.local;
  return a.name == b.name;
}

// Adds a field in declaration order. Of colliding fields the one reached
// through fewer embedding steps wins; colliding fields on one depth are an error.
Error Add(Description& d, FieldDesc f, std::string_view owner) {
  std::vector<std::size_t> conflicts;
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    if (Collide(d.fields[i], f)) conflicts.push_back(i);
  }
  for (std::size_t i : conflicts) {
    if (d.fields[i].path.size() < f.path.size()) return {};
  }
  for (std::size_t i : conflicts) {
    const FieldDesc& old = d.fields[i];
    if (old.path.size() == f.path.size()) return ErrFieldConflict(owner, old.field, old.tag, f.field, f.tag);
  }
  for (auto it = conflicts.rbegin(); it != conflicts.rend(); ++it) {
    d.fields.erase(d.fields.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  d.fields.push_back(std::move(f));
  return {};
}

// No description for a field that is not written.
Result<std::optional<FieldDesc>> DescribeField(const EntryInfo& e, Mode mode, const std::string& owner) {
  const std::string_view text = AnnotationOf(e, mode);
  Result<Annotation> parsed = ParseAnnotation(text, {e.name, owner, false});
  if (!parsed.ok()) return parsed.error();
  Annotation& a = *parsed;
  if (a.skip) return std::optional<FieldDesc>{};
  const TypeInfo& type = e.type();
  FieldDesc f{{e.get}, &type, e.name, text, Name{a.xmlns, a.name}, std::move(a.parents), a.flags};
  if (f.name.local.empty()) {
    f.name = DeclaredXMLName(type, mode).value_or(Name{{}, e.name});
  } else if (f.Has(kElement)) {
    const std::optional<Name> own = DeclaredXMLName(type, mode);
    if (own && own->local != f.name.local) {
      return ErrXMLNameConflict(f.name.local, owner, e.name, own->local, type.full_name());
    }
  }
  return std::optional<FieldDesc>(std::move(f));
}

Result<Description> Build(const TypeInfo& t, Mode mode) {
  const std::string owner = t.full_name();
  Description d;
  std::optional<Name> own, embedded;
  for (const EntryInfo& e : t.entries) {
    switch (e.what) {
      case EntryInfo::What::kXMLName: {
        if (mode != Mode::kPrefixed) break;
        Result<Annotation> a = ParseAnnotation(e.nxml, {e.name, owner, true});
        if (!a.ok()) return a.error();
        if (!a->skip) own = Name{a->xmlns, a->name};
        break;
      }
      case EntryInfo::What::kEmbed: {
        Result<const Description*> inner = Describe(e.type(), mode);
        if (!inner.ok()) return inner.error();
        if (!embedded) embedded = (*inner)->xmlname;
        for (FieldDesc f : (*inner)->fields) {
          f.path.insert(f.path.begin(), e.get);
          if (Error err = Add(d, std::move(f), owner)) return err;
        }
        break;
      }
      case EntryInfo::What::kField: {
        Result<std::optional<FieldDesc>> f = DescribeField(e, mode, owner);
        if (!f.ok()) return f.error();
        if (!*f) break;
        if (Error err = Add(d, std::move(**f), owner)) return err;
        break;
      }
    }
  }
  d.xmlname = own ? own : embedded;
  return d;
}

class Table {
 public:
  const Result<Description>& Get(const TypeInfo& t, Mode mode) {
    const Key key{&t, mode};
    {
      std::shared_lock lock(mu_);
      if (auto it = map_.find(key); it != map_.end()) return *it->second;
    }
    // Built outside the lock: building describes embedded records through this table.
    auto fresh = std::make_unique<const Result<Description>>(Build(t, mode));
    std::unique_lock lock(mu_);
    return *map_.try_emplace(key, std::move(fresh)).first->second;
  }

 private:
  using Key = std::pair<const TypeInfo*, Mode>;
  std::shared_mutex mu_;
  std::map<Key, std::unique_ptr<const Result<Description>>> map_;
};

}  // namespace

Result<const Description*> Describe(const TypeInfo& t, Mode mode) {
  static Table table;
  const Result<Description>& d = table.Get(t, mode);
  if (!d.ok()) return d.error();
  return &d.value();
}

}  // namespace vesk::nxml::detail
