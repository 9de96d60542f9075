// Field-by-field checks of described records that name the failing field's
// path, so a mismatch deep inside a document says where it is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::xml::testing {

inline std::string Show(const models::VeskTime& t) {
  return t.String() + " +" + std::to_string(t.Nanosecond()) + "ns";
}

// Every field of got equals the same field of want.
template <class T>
void ExpectSame(const T& want, const T& got, const std::string& path) {
  if constexpr (meta::is_list_v<T>) {
    ASSERT_EQ(want.has_value(), got.has_value()) << path << " present";
    if (!want) return;
    ASSERT_EQ(want->size(), got->size()) << path << " size";
    for (size_t i = 0; i < want->size(); ++i) {
      ExpectSame((*want)[i], (*got)[i], path + "[" + std::to_string(i) + "]");
    }
  } else if constexpr (std::is_same_v<T, models::VeskTime>) {
    EXPECT_TRUE(want == got) << path << ": want " << Show(want) << ", got " << Show(got);
  } else if constexpr (meta::Described<T>) {
    meta::for_each(meta::descriptor<T>(), [&](const auto& d) {
      using D = std::remove_cvref_t<decltype(d)>;
      if constexpr (meta::is_field<D>::value) {
        ExpectSame(d.get(want), d.get(got), path + "." + std::string(d.name));
      } else if constexpr (meta::is_embed<D>::value) {
        ExpectSame<typename D::base_type>(D::get(want), D::get(got), path);
      }
    });
  } else {
    EXPECT_EQ(want, got) << path;
  }
}

// Every field that has an XML name holds a non-zero value and every such
// list at least one element: proof that a sample names every field.
template <class T>
void ExpectAllSet(const T& v, const std::string& path) {
  if constexpr (meta::is_list_v<T>) {
    ASSERT_TRUE(v.has_value() && !v->empty()) << path << " is absent or empty";
    for (size_t i = 0; i < v->size(); ++i) ExpectAllSet((*v)[i], path + "[" + std::to_string(i) + "]");
  } else if constexpr (std::is_same_v<T, models::VeskTime>) {
    EXPECT_FALSE(v.IsZero()) << path;
  } else if constexpr (meta::Described<T>) {
    meta::for_each(meta::descriptor<T>(), [&](const auto& d) {
      using D = std::remove_cvref_t<decltype(d)>;
      if constexpr (meta::is_field<D>::value) {
        if (!d.xml.empty()) ExpectAllSet(d.get(v), path + "." + std::string(d.name));
      } else if constexpr (meta::is_embed<D>::value) {
        ExpectAllSet<typename D::base_type>(D::get(v), path);
      }
    });
  } else {
    EXPECT_NE(v, T{}) << path << " is not set";
  }
}

}  // namespace vesk::xml::testing
