// What the writer engine knows of a C++ type, built at compile time from the
// record descriptions (models/meta.h) so that the engine itself is ordinary,
// non-template code working on type-erased values (const void*).
//
// Invariant: a TypeInfo of kind kRecord lists the entries of its record's
// description in declaration order; a value pointer handed to the engine
// always points at an object of the TypeInfo's own type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "models/meta.h"
#include "models/veskTime.h"
#include "nxml/typename.h"

namespace vesk::nxml::detail {

enum class Kind : uint8_t {
  kBool,
  kInt,
  kUint,
  kFloat,
  kString,
  kTime,
  kList,         // std::optional<std::vector<E>>; a list of uint8_t is bytes
  kRecord,       // a described record
  kMap,          // std::optional<std::map<K, V>>: has a length, has no XML form
  kUnsupported,  // a value with no XML form and no length (complex numbers)
};

struct TypeInfo;
using TypeRef = const TypeInfo& (*)();
using Getter = const void* (*)(const void* owner);

// One entry of a record description.
struct EntryInfo {
  enum class What : uint8_t { kField, kEmbed, kXMLName };
  What what;
  std::string_view name;  // field name; the embedded type's name; "XMLName"
  std::string_view xml;   // plain XML name ("" means the field name)
  std::string_view nxml;  // prefixed annotation ("" when the field has none)
  Getter get;             // the member or base inside the owner (not for kXMLName)
  TypeRef type;           // the member's or base's type (not for kXMLName)
};

struct TypeInfo {
  Kind kind;
  std::string_view declared;  // the type's own name; empty for unnamed types
  std::string (*full_name)();  // for error texts: "int32", "[]string", "map[string]int32"
  int bits = 0;                // width of numbers in bits
  int64_t (*to_int)(const void*) = nullptr;
  uint64_t (*to_uint)(const void*) = nullptr;
  double (*to_float)(const void*) = nullptr;
  TypeRef elem = nullptr;                         // kList
  std::size_t (*size)(const void*) = nullptr;     // kList, kMap
  const void* (*at)(const void*, std::size_t) = nullptr;  // kList
  std::span<const EntryInfo> entries{};           // kRecord
};

template <class T>
const TypeInfo& TypeOf();

template <class T, std::size_t I>
inline constexpr auto kEntry = std::get<I>(meta::descriptor<T>().fields);

template <class T, std::size_t I>
constexpr EntryInfo MakeEntry() {
  using D = std::remove_cvref_t<decltype(kEntry<T, I>)>;
  constexpr D d = kEntry<T, I>;
  if constexpr (meta::is_field<D>::value) {
    return EntryInfo{EntryInfo::What::kField, d.name, d.xml, d.tagged ? d.nxml : std::string_view{},
                     [](const void* o) -> const void* { return &(static_cast<const T*>(o)->*(kEntry<T, I>.ptr)); },
                     &TypeOf<typename D::member_type>};
  } else if constexpr (meta::is_embed<D>::value) {
    using B = typename D::base_type;
    return EntryInfo{EntryInfo::What::kEmbed, d.name, {}, {},
                     [](const void* o) -> const void* { return static_cast<const B*>(static_cast<const T*>(o)); },
                     &TypeOf<B>};
  } else {
    static_assert(std::is_same_v<D, meta::XMLName>, "an entry the writer does not know");
    return EntryInfo{EntryInfo::What::kXMLName, "XMLName", {}, d.nxml, nullptr, nullptr};
  }
}

template <class T, std::size_t... I>
constexpr std::array<EntryInfo, sizeof...(I)> MakeEntries(std::index_sequence<I...>) {
  return {MakeEntry<T, I>()...};
}

template <class T>
inline constexpr auto kEntries = MakeEntries<T>(
    std::make_index_sequence<std::tuple_size_v<decltype(meta::descriptor<T>().fields)>>{});

template <class T>
constexpr TypeInfo MakeTypeInfo() {
  using models::VeskTime;
  TypeInfo t{Kind::kUnsupported, TypeName<T>::Declared(), &TypeName<T>::Full};
  if constexpr (std::is_same_v<T, bool>) {
    t.kind = Kind::kBool;
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    t.kind = Kind::kInt;
    t.bits = static_cast<int>(sizeof(T) * 8);
    t.to_int = [](const void* v) -> int64_t { return *static_cast<const T*>(v); };
  } else if constexpr (std::is_integral_v<T>) {
    t.kind = Kind::kUint;
    t.bits = static_cast<int>(sizeof(T) * 8);
    t.to_uint = [](const void* v) -> uint64_t { return *static_cast<const T*>(v); };
  } else if constexpr (std::is_floating_point_v<T>) {
    t.kind = Kind::kFloat;
    t.bits = static_cast<int>(sizeof(T) * 8);
    t.to_float = [](const void* v) -> double { return *static_cast<const T*>(v); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    t.kind = Kind::kString;
  } else if constexpr (std::is_same_v<T, VeskTime>) {
    t.kind = Kind::kTime;
  } else if constexpr (meta::is_list_v<T>) {
    t.kind = Kind::kList;
    t.elem = &TypeOf<typename meta::is_list<T>::element_type>;
    t.size = [](const void* v) -> std::size_t {
      const T& l = *static_cast<const T*>(v);
      return l ? l->size() : 0;
    };
    t.at = [](const void* v, std::size_t i) -> const void* { return &(**static_cast<const T*>(v))[i]; };
  } else if constexpr (meta::is_map_v<T>) {
    t.kind = Kind::kMap;
    t.size = [](const void* v) -> std::size_t {
      const T& m = *static_cast<const T*>(v);
      return m ? m->size() : 0;
    };
  } else if constexpr (meta::Described<T>) {
    t.kind = Kind::kRecord;
    t.entries = kEntries<T>;
  }
  return t;
}

template <class T>
inline constexpr TypeInfo kTypeInfo = MakeTypeInfo<T>();

template <class T>
const TypeInfo& TypeOf() {
  return kTypeInfo<T>;
}

}  // namespace vesk::nxml::detail
