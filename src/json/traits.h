// Shapes of value types beyond those that models/meta.h names.
#pragma once

#include <optional>
#include <type_traits>
#include <vector>

namespace vesk::json::detail {

// std::optional<R> of a record: a reference that may be null.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

// A plain std::vector: always an array, never null.
template <class T>
struct is_vector : std::false_type {};
template <class E>
struct is_vector<std::vector<E>> : std::true_type {};
template <class T>
inline constexpr bool is_vector_v = is_vector<T>::value;

// The element type of a list or a plain vector.
template <class T>
struct element {
  using type = typename T::value_type;
};
template <class E>
struct element<std::optional<std::vector<E>>> {
  using type = E;
};
template <class T>
using element_t = typename element<T>::type;

}  // namespace vesk::json::detail
