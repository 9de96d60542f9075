// Fills every field of a described record with distinct, non-empty values
// (lists and maps get two entries), so that serialiser round trips exercise
// every field. Texts carry characters that need escaping in JSON and XML and
// some Cyrillic.
#pragma once

#include <cstdint>
#include <string>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::testing {

class Populator {
 public:
  template <class T>
  void Fill(T& v) {
    using models::VeskTime;
    if constexpr (std::is_same_v<T, std::string>) {
      v = "v" + std::to_string(Next()) + " <&\"'> ёж";
    } else if constexpr (std::is_same_v<T, bool>) {
      v = true;
    } else if constexpr (std::is_same_v<T, float>) {
      v = static_cast<float>(Next()) + 0.25f;
    } else if constexpr (std::is_integral_v<T>) {
      v = static_cast<T>(Next());
    } else if constexpr (std::is_same_v<T, VeskTime>) {
      v = VeskTime::Date(2020, 1, 1, 0, 0, 0, 500000000, 3 * 3600).AddSeconds(Next() * 3601);
    } else if constexpr (meta::is_list_v<T>) {
      v.emplace();
      v->resize(2);
      for (auto& e : *v) Fill(e);
    } else if constexpr (meta::is_map_v<T>) {
      v.emplace();
      for (int i = 0; i < 2; ++i) {
        typename meta::is_map<T>::key_type k;
        Fill(k);
        Fill((*v)[k]);
      }
    } else {
      static_assert(meta::Described<T>, "a field type the populator does not know");
      meta::for_each(meta::descriptor<T>(), [&](const auto& d) { FillEntry(v, d); });
    }
  }

 private:
  template <class T, class D>
  void FillEntry(T& v, const D& d) {
    if constexpr (meta::is_field<D>::value) {
      Fill(d.get(v));
    } else if constexpr (meta::is_embed<D>::value) {
      Fill(D::get(v));
    }
  }
  int64_t Next() { return ++counter_; }
  int64_t counter_ = 0;
};

template <class T>
T Populated() {
  T v{};
  Populator().Fill(v);
  return v;
}

}  // namespace vesk::testing
