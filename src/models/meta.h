// The one description of every record: its fields in declaration order, each
// with its JSON key (the field name), its XML name for the response decoder
// and the plain XML views, and its prefixed XML annotation. Every serialiser
// (JSON writer and reader, XML decoder, plain and prefixed XML writers) is
// driven by these descriptions; no record has serialisation code of its own.
//
// A record T is described by a constexpr function found by argument-dependent
// lookup next to the record:
//
//   constexpr auto describe(meta::Tag<UUIDGUID>) {
//     return meta::record<UUIDGUID>("UUIDGUID",
//         meta::field("UUID", &UUIDGUID::UUID, "uuid", "bs:uuid,omitempty"),
//         meta::field("GUID", &UUIDGUID::GUID, "guid", "bs:guid,omitempty"));
//   }
//
// Embedding (the fields of another record standing at this place, as if
// declared here) is C++ inheritance plus meta::embed<Owner, Base>() at the
// embedding's place. Groups are nested record types with descriptions of
// their own. Lists are std::optional<std::vector<E>> (absent vs. empty), maps
// std::optional<std::map<K, V>>.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vesk::meta {

template <class T>
struct Tag {};

// One field of a record. xml empty means the field has no XML name: it is
// matched and written under its field name. tagged false means the field has
// no prefixed XML annotation at all (the writer's rule for untagged fields).
template <class Owner, class Member>
struct Field {
  using owner_type = Owner;
  using member_type = Member;
  std::string_view name;
  Member Owner::*ptr;
  std::string_view xml;
  std::string_view nxml;
  bool tagged;

  Member& get(Owner& o) const { return o.*ptr; }
  const Member& get(const Owner& o) const { return o.*ptr; }
  std::string_view xml_name() const { return xml.empty() ? name : xml; }
};

// The fields of Base stand at this place of Owner, in their own order.
// name is the embedded type's name (an embedded field is named after its type).
template <class Owner, class Base>
struct Embed {
  using owner_type = Owner;
  using base_type = Base;
  std::string_view name;

  static Base& get(Owner& o) { return static_cast<Base&>(o); }
  static const Base& get(const Owner& o) { return static_cast<const Base&>(o); }
};

// The element name of the record itself for the prefixed XML writer. It is
// not a field: no serialiser writes a value for it.
struct XMLName {
  std::string_view nxml;
};

template <class T, class... D>
struct Record {
  using type = T;
  std::string_view name;  // the record type's name
  std::tuple<D...> fields;
};

template <class T, class... D>
constexpr Record<T, D...> record(std::string_view name, D... d) {
  return Record<T, D...>{name, std::tuple<D...>{d...}};
}

template <class O, class M>
constexpr Field<O, M> field(std::string_view name, M O::*ptr, std::string_view xml = {}) {
  return Field<O, M>{name, ptr, xml, {}, false};
}

template <class O, class M>
constexpr Field<O, M> field(std::string_view name, M O::*ptr, std::string_view xml,
                            std::string_view nxml) {
  return Field<O, M>{name, ptr, xml, nxml, true};
}

template <class O, class B>
constexpr Embed<O, B> embed(std::string_view name) {
  static_assert(std::is_base_of_v<B, O>, "an embedded record is a base of its owner");
  return Embed<O, B>{name};
}

constexpr XMLName xmlname(std::string_view nxml) { return XMLName{nxml}; }

// ---- traits over described records and field types ----

template <class T>
concept Described = requires { describe(Tag<T>{}); };

template <Described T>
constexpr auto descriptor() {
  return describe(Tag<T>{});
}

template <class T>
struct is_list : std::false_type {};
template <class E>
struct is_list<std::optional<std::vector<E>>> : std::true_type {
  using element_type = E;
};
template <class T>
inline constexpr bool is_list_v = is_list<T>::value;

template <class T>
struct is_map : std::false_type {};
template <class K, class V>
struct is_map<std::optional<std::map<K, V>>> : std::true_type {
  using key_type = K;
  using mapped_type = V;
};
template <class T>
inline constexpr bool is_map_v = is_map<T>::value;

template <class D>
struct is_field : std::false_type {};
template <class O, class M>
struct is_field<Field<O, M>> : std::true_type {};

template <class D>
struct is_embed : std::false_type {};
template <class O, class B>
struct is_embed<Embed<O, B>> : std::true_type {};

// Calls f(descriptor) for every entry of a record description, in order.
template <class R, class F>
constexpr void for_each(const R& rec, F&& f) {
  std::apply([&](const auto&... d) { (f(d), ...); }, rec.fields);
}

}  // namespace vesk::meta
