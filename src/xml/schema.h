// The decoding table of a described record type, built once per type from
// its description and shared read-only by every decoding (the static
// initialisation is thread-safe).
//
// Each field becomes a Slot: where the field lies in a record (through any
// embedded bases) and type-erased functions that append to it when it is a
// list and fill one value from text or from an element. Slots are placed in
// a tree of element local names (Level, Branch), so one walk over an
// element's children serves all fields, including several fields sharing a
// path prefix. Descriptions are not recursive, so the table of a record
// field's type is built before the one that refers to it, and how deep a
// decoding follows elements is bounded by the types, whatever the input's
// nesting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "models/meta.h"
#include "xml/name.h"
#include "xml/tag.h"
#include "xml/values.h"

namespace vesk::xml {

struct Schema;

struct Slot {
  std::ptrdiff_t offset;  // of the field from the start of the record
  // Lists only, null for other fields: append adds a last element to a
  // present list and answers it, or answers null while the list is absent;
  // first makes the absent list with room for capacity elements and answers
  // its first element.
  void* (*append)(void* list);
  void* (*first)(void* list, std::size_t capacity);
  // Exactly one of the two fills a value: text for scalars, schema for records.
  Error (*read_text)(std::string_view text, void* value);
  const Schema* schema;
};

struct Branch;

// The elements of one level below a record's element or below a branch,
// found by local name: a bucket per first character keeps the comparisons
// to the one or two names that start alike.
class Level {
 public:
  bool empty() const { return branches_.empty(); }
  // The branch of the element with this qualified name, if any. Text nodes,
  // whose name is empty, have none.
  const Branch* Find(const char* qualified) const;
  // The branch of this local name, added when missing (while building).
  Branch& Named(std::string_view name);

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  static size_t Bucket(char first) { return static_cast<uint8_t>(first) % 32; }
  static constexpr std::array<uint16_t, 32> NoBuckets() {
    std::array<uint16_t, 32> b{};
    b.fill(kNone);
    return b;
  }

  std::vector<Branch> branches_;
  std::array<uint16_t, 32> first_ = NoBuckets();  // index of each bucket's first branch
};

// Elements of one local name below a record's element or below another branch.
struct Branch {
  std::string_view name;
  uint16_t same_bucket;     // index of the level's next branch in this bucket
  std::vector<Slot> slots;  // fields whose path ends at this element
  Level next;               // fields whose path goes deeper
};

inline const Branch* Level::Find(const char* qualified) const {
  const char* local = LocalPart(qualified);
  if (*local == '\0') return nullptr;
  for (uint16_t i = first_[Bucket(*local)]; i != kNone; i = branches_[i].same_bucket) {
    if (SameLocalName(branches_[i].name, local)) return &branches_[i];
  }
  return nullptr;
}

struct Attribute {
  std::string_view name;
  Slot slot;
};

struct Schema {
  Level children;
  std::vector<Attribute> attributes;
  std::vector<Slot> chardata;

  // Puts a slot where its tag says; a path is split at ">".
  void Place(const Tag& tag, const Slot& slot);
};

template <meta::Described T>
const Schema& SchemaOf();

namespace detail {

template <class V>
Error ReadInto(std::string_view text, void* value) {
  return ReadText(text, *static_cast<V*>(value));
}

template <class E>
void* Append(void* list) {
  auto& l = *static_cast<std::optional<std::vector<E>>*>(list);
  return l ? &l->emplace_back() : nullptr;
}

template <class E>
void* First(void* list, std::size_t capacity) {
  auto& l = *static_cast<std::optional<std::vector<E>>*>(list);
  l.emplace().reserve(capacity);
  return &l->emplace_back();
}

template <class V>
constexpr bool kScalar = requires(std::string_view text, V& v) { ReadText(text, v); };

// The value part of a slot for a field (or list element) of type V.
template <class V>
Slot ValueSlot() {
  if constexpr (meta::is_list_v<V>) {
    using E = typename meta::is_list<V>::element_type;
    static_assert(!meta::is_list_v<E>, "a list of lists cannot be read from XML");
    Slot s = ValueSlot<E>();
    s.append = &Append<E>;
    s.first = &First<E>;
    return s;
  } else if constexpr (kScalar<V>) {
    return Slot{0, nullptr, nullptr, &ReadInto<V>, nullptr};
  } else {
    static_assert(meta::Described<V>, "a field type that cannot be read from XML");
    return Slot{0, nullptr, nullptr, nullptr, &SchemaOf<V>()};
  }
}

// Where field I of the description of B lies in a T that is B or derives
// from it, measured once on a probe record: the walk then reaches a field
// by adding the offset, without a call per field.
template <class T, class B, std::size_t I>
std::ptrdiff_t OffsetOf(const T& probe) {
  constexpr auto field = std::get<I>(meta::descriptor<B>().fields);
  const B& owner = probe;
  return reinterpret_cast<const char*>(&field.get(owner)) - reinterpret_cast<const char*>(&probe);
}

template <class T, class B>
void AddEntries(Schema& schema, const T& probe);

template <class T, class B, std::size_t I>
void AddEntry(Schema& schema, const T& probe) {
  constexpr auto entry = std::get<I>(meta::descriptor<B>().fields);
  using D = std::remove_cv_t<decltype(entry)>;
  if constexpr (meta::is_embed<D>::value) {
    AddEntries<T, typename D::base_type>(schema, probe);
  } else if constexpr (meta::is_field<D>::value) {
    using M = typename D::member_type;
    constexpr Tag tag = ParseTag(entry.name, entry.xml);
    static_assert(tag.valid, "an XML name option this decoder does not know");
    static_assert(tag.source == Source::kElement || kScalar<M>,
                  "attributes and chardata fill text, numbers, flags and times only");
    Slot slot = ValueSlot<M>();
    slot.offset = OffsetOf<T, B, I>(probe);
    schema.Place(tag, slot);
  }
}

// The fields of B (and of the records B embeds) as fields of T.
template <class T, class B>
void AddEntries(Schema& schema, const T& probe) {
  constexpr std::size_t n = std::tuple_size_v<decltype(meta::descriptor<B>().fields)>;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (AddEntry<T, B, I>(schema, probe), ...);
  }(std::make_index_sequence<n>{});
}

}  // namespace detail

template <meta::Described T>
const Schema& SchemaOf() {
  static const Schema schema = [] {
    Schema s;
    const T probe{};
    detail::AddEntries<T, T>(s, probe);
    return s;
  }();
  return schema;
}

}  // namespace vesk::xml
