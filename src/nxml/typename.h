// Names of C++ field types as the writer's error texts and default element
// names show them. Numbers are named by kind and width ("int32", "uint8",
// "float32", "float64"), texts "string", lists "[]E", maps "map[K]V",
// complex numbers "complex64"/"complex128", described records by their
// described name. A record described without a name is unnamed: its full
// name spells its fields, "struct { Name string; Quantity int32 }", with an
// embedded record shown by its type name alone.
//
// Declared() is the type's own name, empty for unnamed types (lists, maps,
// unnamed records); the writer uses it as the last resort for an element name.
#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::nxml::detail {

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
constexpr std::string_view ScalarName() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    constexpr std::string_view kNames[] = {"int8", "int16", "", "int32", "", "", "", "int64"};
    return kNames[sizeof(T) - 1];
  } else if constexpr (std::is_integral_v<T>) {
    constexpr std::string_view kNames[] = {"uint8", "uint16", "", "uint32", "", "", "", "uint64"};
    return kNames[sizeof(T) - 1];
  } else if constexpr (std::is_same_v<T, float>) {
    return "float32";
  } else if constexpr (std::is_same_v<T, double>) {
    return "float64";
  } else if constexpr (std::is_same_v<T, std::complex<float>>) {
    return "complex64";
  } else if constexpr (std::is_same_v<T, std::complex<double>>) {
    return "complex128";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, models::VeskTime>) {
    return "VeskTime";
  } else {
    static_assert(kAlwaysFalse<T>, "a field type the XML writer cannot name");
    return {};
  }
}

template <class T>
struct TypeName {
  static constexpr std::string_view Declared() {
    if constexpr (meta::is_list_v<T> || meta::is_map_v<T>) {
      return {};
    } else if constexpr (meta::Described<T>) {
      return meta::descriptor<T>().name;
    } else {
      return ScalarName<T>();
    }
  }

  static std::string Full() {
    if constexpr (meta::is_list_v<T>) {
      return "[]" + TypeName<typename meta::is_list<T>::element_type>::Full();
    } else if constexpr (meta::is_map_v<T>) {
      return "map[" + TypeName<typename meta::is_map<T>::key_type>::Full() + "]" +
             TypeName<typename meta::is_map<T>::mapped_type>::Full();
    } else if constexpr (meta::Described<T>) {
      return Declared().empty() ? Spelled() : std::string(Declared());
    } else {
      return std::string(Declared());
    }
  }

 private:
  static std::string Spelled() {
    std::string out = "struct {";
    std::string_view sep = " ";
    meta::for_each(meta::descriptor<T>(), [&](const auto& d) {
      using D = std::remove_cvref_t<decltype(d)>;
      if constexpr (meta::is_field<D>::value) {
        out.append(sep).append(d.name).append(" ").append(TypeName<typename D::member_type>::Full());
        sep = "; ";
      } else if constexpr (meta::is_embed<D>::value) {
        out.append(sep).append(d.name);
        sep = "; ";
      }
    });
    return sep == " " ? "struct {}" : out + " }";
  }
};

}  // namespace vesk::nxml::detail
