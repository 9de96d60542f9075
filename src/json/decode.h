// The JSON reader, driven by the record descriptions: one Ops table per C++
// type (see decoder.h), records finding their fields by name. Include it
// only to read a type that json.h does not list; the listed types are
// compiled once, in the library.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "json/decoder.h"
#include "json/json.h"
#include "json/number.h"
#include "json/traits.h"
#include "json/utf8.h"
#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::json {

namespace detail {

// Declared ahead of kOps, because the callbacks of one type's table name the tables of other
// types, and records name their own.
template <class T>
constexpr Ops MakeOps();

// One constant table per C++ type, shared by every slot that holds a value of that type.
template <class T>
inline constexpr Ops kOps = MakeOps<T>();

// Spells a type for error texts: a vector of int32_t gives "[]int32", a map from string to float
// gives "map[string]float32", an optional gives its value's name, and an unnamed record gives
// "object".
template <class T>
std::string TypeName() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<T, float>) {
    return "float32";
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return "int32";
  } else if constexpr (std::is_same_v<T, models::VeskTime>) {
    return "VeskTime";
  } else if constexpr (meta::is_list_v<T> || is_vector_v<T>) {
    return "[]" + TypeName<element_t<T>>();
  } else if constexpr (meta::is_map_v<T>) {
    return "map[" + TypeName<typename meta::is_map<T>::key_type>() + "]" +
           TypeName<typename meta::is_map<T>::mapped_type>();
  } else if constexpr (is_optional_v<T>) {
    return TypeName<typename T::value_type>();
  } else {
    const std::string_view name = meta::descriptor<T>().name;
    return name.empty() ? "object" : std::string(name);
  }
}

// ---- scalars ----

inline Error ReadText(void* p, std::string_view s) {
  // A JSON string is always accepted as text; AssignValidUTF8 deals with invalid bytes.
  AssignValidUTF8(*static_cast<std::string*>(p), s);
  return Error();
}

inline Error ReadInt32(void* p, std::string_view text) {
  // Mismatch() is the shared error that Fail leaves out of the message, so only the value and the
  // place are reported.
  return ParseInt32(text, *static_cast<int32_t*>(p)) ? Error() : Mismatch();
}

inline Error ReadFloat32(void* p, std::string_view text) {
  return ParseFloat32(text, *static_cast<float*>(p)) ? Error() : Mismatch();
}

inline void ReadBool(void* p, bool b) { *static_cast<bool*>(p) = b; }

inline Error ReadTime(void* p, std::string_view s) {
  auto t = models::VeskTime::ParseRFC3339(s);
  // The time parser's own error is returned, and Fail appends its text after the place.
  if (!t.ok()) return t.error();
  *static_cast<models::VeskTime*>(p) = *t;
  return Error();
}

// For plain values, null leaves the current value as it was.
inline void KeepOnNull(void*) {}

// A vector is emptied, while an optional list, map or reference becomes absent.
template <class T>
void ResetOnNull(void* p) {
  auto& v = *static_cast<T*>(p);
  if constexpr (is_vector_v<T>) {
    v.clear();
  } else {
    v.reset();
  }
}

// ---- records ----

struct FieldEntry {
  std::string_view name;
  // Hands out the slot of one field, given a pointer to the outermost record.
  Slot (*slot)(void* owner);  // owner points to the record whose table this is
};

// Field I of Rec's description, inside an Outer (Rec itself or a record
// that embeds it).
template <class Outer, class Rec, std::size_t I>
Slot FieldSlot(void* owner) {
  constexpr auto d = std::get<I>(meta::descriptor<Rec>().fields);
  // Binding an Outer to Rec& works only when Rec is Outer itself or one of its bases, which is how
  // an embedded record is reached.
  Rec& r = *static_cast<Outer*>(owner);
  auto& member = d.get(r);
  // The slot carries the field's name, which the decoder uses to build the field path in error
  // texts.
  return Slot{&member, &kOps<std::remove_reference_t<decltype(member)>>, d.name};
}

// Counts fields with embedded records flattened: two fields plus an embedded record of three
// fields gives 5. Other kinds of descriptor entry count nothing.
template <class Rec>
constexpr std::size_t CountFields() {
  std::size_t n = 0;
  meta::for_each(meta::descriptor<Rec>(), [&](const auto& d) {
    using D = std::decay_t<decltype(d)>;
    if constexpr (meta::is_field<D>::value) {
      ++n;
    } else if constexpr (meta::is_embed<D>::value) {
      n += CountFields<typename D::base_type>();
    }
  });
  return n;
}

// Declared first, because AddField and AddFields call each other for embedded records.
template <class Outer, class Rec, std::size_t N>
constexpr void AddFields(std::array<FieldEntry, N>& table, std::size_t& k);

template <class Outer, class Rec, std::size_t I, std::size_t N>
constexpr void AddField(std::array<FieldEntry, N>& table, std::size_t& k) {
  using D = std::tuple_element_t<I, decltype(meta::descriptor<Rec>().fields)>;
  if constexpr (meta::is_field<D>::value) {
    // Built with Outer, not Rec, so the slot function always receives the outermost record.
    table[k++] = FieldEntry{std::get<I>(meta::descriptor<Rec>().fields).name, &FieldSlot<Outer, Rec, I>};
  } else if constexpr (meta::is_embed<D>::value) {
    // The embedded record's fields go into the same table, in place, right after the fields before
    // it.
    AddFields<Outer, typename D::base_type>(table, k);
  }
}

template <class Outer, class Rec, std::size_t N>
constexpr void AddFields(std::array<FieldEntry, N>& table, std::size_t& k) {
  using Fields = decltype(meta::descriptor<Rec>().fields);
  // The fold expression visits the indices in order, which keeps the declaration order and moves k
  // forward.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (AddField<Outer, Rec, I>(table, k), ...);
  }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

template <std::size_t N>
constexpr bool UniqueNames(const std::array<FieldEntry, N>& table) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (table[i].name == table[j].name) return false;
    }
  }
  return true;
}

// Every field of T, embedded ones flattened, in declaration order.
template <class T>
constexpr auto BuildFields() {
  // Sized by CountFields, so AddFields fills every entry and k ends at the table's size.
  std::array<FieldEntry, CountFields<T>()> table{};
  std::size_t k = 0;
  AddFields<T, T>(table, k);
  return table;
}

template <class T>
inline constexpr auto kFields = BuildFields<T>();

template <class T>
struct RecordOps {
  // A repeated field name, including one that comes through an embedded record, stops compilation.
  static_assert(UniqueNames(kFields<T>), "field names are unique within a record, embedded ones included");

  // A JSON object opens the record itself; its keys then go to Key below.
  static Slot Object(void* p) { return Slot{p, &kOps<T>, {}}; }

  // Exact match first, from the field after the last one matched, since
  // keys mostly come in declaration order; then ignoring letter case.
  static Error Key(void* p, std::string_view key, std::size_t& hint, Slot& next) {
    constexpr auto& fields = kFields<T>;
    constexpr std::size_t n = fields.size();
    // Scans all n fields, starting at hint and wrapping past the end. For fields a, b, c with hint
    // 0, key "b" is found at j = 1 and sets hint to 2, so a following "c" matches on the first
    // try.
    for (std::size_t i = 0, j = hint; i < n; ++i, j = j + 1 == n ? 0 : j + 1) {
      if (fields[j].name == key) {
        hint = j + 1 == n ? 0 : j + 1;
        next = fields[j].slot(p);
        return Error();
      }
    }
    // Reached only when no exact match exists; the first match in declaration order wins, and hint
    // is left unchanged.
    for (const FieldEntry& f : fields) {
      if (EqualFoldASCII(f.name, key)) {
        next = f.slot(p);
        return Error();
      }
    }
    // An unknown key is no error: its value is parsed through SkipOps and dropped.
    next = Slot{nullptr, &SkipOps(), {}};
    return Error();
  }
};

// ---- references, lists, maps ----

template <class O>  // std::optional<R> of a record R
struct ReferenceOps {
  // An absent reference is created on its first object, while a present one is filled in place, so
  // fields the JSON does not name keep their values.
  static Slot Object(void* p) {
    auto& o = *static_cast<O*>(p);
    if (!o) o.emplace();
    return Slot{&*o, &kOps<typename O::value_type>, {}};
  }
};

template <class L>  // std::optional<std::vector<E>> or std::vector<E>
struct ListOps {
  // An optional list is created when it is first used.
  static auto& Elements(void* p) {
    auto& l = *static_cast<L*>(p);
    if constexpr (is_vector_v<L>) {
      return l;
    } else {
      if (!l) l.emplace();
      return *l;
    }
  }
  // The array replaces the list.
  static Slot Array(void* p) {
    // Emptied before any element arrives, so reading [1] into a list holding 5 and 6 leaves only
    // 1.
    Elements(p).clear();
    // The slot is the list itself with its own table, so the decoder's Take sends each element to
    // Element.
    return Slot{p, &kOps<L>, {}};
  }
  static Slot Element(void* p) {
    auto& v = Elements(p);
    // Each element starts default-constructed and is then filled by its JSON value.
    v.emplace_back();
    return Slot{&v.back(), &kOps<element_t<L>>, {}};
  }
};

template <class M>  // std::optional<std::map<K, V>>
struct MapOps {
  using K = typename meta::is_map<M>::key_type;
  using V = typename meta::is_map<M>::mapped_type;

  // Entries already present stay unless a key names them again.
  static Slot Object(void* p) {
    auto& m = *static_cast<M*>(p);
    // An absent map is created by its first object, even an empty one.
    if (!m) m.emplace();
    return Slot{p, &kOps<M>, {}};
  }
  // Each entry's value is read into a fresh value.
  static Error Key(void* p, std::string_view key, std::size_t&, Slot& next) {
    K k{};
    if constexpr (std::is_same_v<K, std::string>) {
      AssignValidUTF8(k, key);
    } else {
      static_assert(std::is_same_v<K, int32_t>, "map keys are texts or 32-bit integers");
      // A key that is not a 32-bit integer, such as "x", fails, and the decoder reports it as a
      // key error at that object.
      if (!ParseInt32(key, k)) return Mismatch();
    }
    // operator[] either finds the key or inserts it. The reset that follows means a repeated key,
    // as in {"k":…,"k":…}, keeps only the last value in full.
    V& v = (**static_cast<M*>(p))[std::move(k)];
    v = V{};
    next = Slot{&v, &kOps<V>, {}};
    return Error();
  }
};

template <class T>
constexpr Ops MakeOps() {
  // Kinds of JSON value whose callback stays null are type errors for T. The null callback is
  // always set, because the decoder calls it without checking.
  Ops o{};
  o.type_name = &TypeName<T>;
  o.null = &KeepOnNull;
  if constexpr (std::is_same_v<T, std::string>) {
    o.string = &ReadText;
  } else if constexpr (std::is_same_v<T, bool>) {
    o.boolean = &ReadBool;
  } else if constexpr (std::is_same_v<T, float>) {
    o.number = &ReadFloat32;
  } else if constexpr (std::is_integral_v<T>) {
    static_assert(std::is_same_v<T, int32_t>, "integers are 32-bit signed");
    o.number = &ReadInt32;
  } else if constexpr (std::is_same_v<T, models::VeskTime>) {
    o.string = &ReadTime;
  } else if constexpr (meta::is_list_v<T> || is_vector_v<T>) {
    o.array = &ListOps<T>::Array;
    o.element = &ListOps<T>::Element;
    // Lists, maps and references replace the keep-on-null default with a reset.
    o.null = &ResetOnNull<T>;
  } else if constexpr (meta::is_map_v<T>) {
    o.object = &MapOps<T>::Object;
    o.key = &MapOps<T>::Key;
    o.null = &ResetOnNull<T>;
  } else if constexpr (is_optional_v<T>) {
    static_assert(meta::Described<typename T::value_type>, "a reference is to a record");
    o.object = &ReferenceOps<T>::Object;
    o.null = &ResetOnNull<T>;
  } else {
    static_assert(meta::Described<T>, "no JSON form for this type");
    // The decoder starts a field path with record_name, and only a named record can start one.
    o.record_name = meta::descriptor<T>().name;
    o.object = &RecordOps<T>::Object;
    o.key = &RecordOps<T>::Key;
  }
  return o;
}

}  // namespace detail

template <class T>
Error Unmarshal(std::string_view text, T& v) {
  // Decodes into v in place: fields the text does not name keep their earlier values, and a failed
  // decode can leave v partly written.
  return detail::Decode(text, detail::Slot{&v, &detail::kOps<T>, {}});
}

}  // namespace vesk::json
