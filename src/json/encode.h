// The JSON writer, driven by the record descriptions. Include it only to
// write a type that json.h does not list; the listed types are compiled
// once, in the library.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "json/json.h"
#include "json/number.h"
#include "json/text.h"
#include "json/traits.h"
#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::json {

namespace detail {

// Appends the JSON form of values. The first failure is kept; writing goes
// on regardless, since the caller throws the output away on failure.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  const Error& error() const { return err_; }

  template <class T>
  void Value(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      AppendString(v, out_);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_.append(v ? "true" : "false");
    } else if constexpr (std::is_same_v<T, float>) {
      Keep(AppendFloat32(v, out_));
    } else if constexpr (std::is_integral_v<T>) {
      AppendInt(v, out_);
    } else if constexpr (std::is_same_v<T, models::VeskTime>) {
      Time(v);
    } else if constexpr (meta::is_list_v<T> || meta::is_map_v<T> || is_optional_v<T>) {
      if (v) {
        Present(*v);
      } else {
        out_.append("null");
      }
    } else if constexpr (is_vector_v<T>) {
      Array(v);
    } else {
      static_assert(meta::Described<T>, "no JSON form for this type");
      out_.push_back('{');
      bool first = true;
      Fields(v, first);
      out_.push_back('}');
    }
  }

 private:
  template <class T>
  void Present(const T& v) {
    if constexpr (meta::is_map_v<std::optional<T>>) {
      Map(v);
    } else {
      Value(v);  // a vector or a record
    }
  }

  template <class E>
  void Array(const std::vector<E>& v) {
    out_.push_back('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out_.push_back(',');
      Value(v[i]);
    }
    out_.push_back(']');
  }

  // Keys in ascending byte order of their text; std::map<std::string, V>
  // already iterates so (std::string compares bytes as unsigned).
  template <class V>
  void Map(const std::map<std::string, V>& m) {
    out_.push_back('{');
    bool first = true;
    for (const auto& [k, v] : m) Entry(k, v, first);
    out_.push_back('}');
  }

  // Integer keys order by their decimal text: "1", "10", "2".
  template <class K, class V>
    requires std::is_integral_v<K>
  void Map(const std::map<K, V>& m) {
    std::vector<std::pair<std::string, const V*>> entries;
    entries.reserve(m.size());
    for (const auto& [k, v] : m) entries.emplace_back(std::to_string(k), &v);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    out_.push_back('{');
    bool first = true;
    for (const auto& [k, v] : entries) Entry(k, *v, first);
    out_.push_back('}');
  }

  template <class V>
  void Entry(const std::string& key, const V& v, bool& first) {
    if (!first) out_.push_back(',');
    first = false;
    AppendString(key, out_);
    out_.push_back(':');
    Value(v);
  }

  // The fields of Rec, embedded records flattened at their place.
  template <class Rec>
  void Fields(const Rec& r, bool& first) {
    meta::for_each(meta::descriptor<Rec>(), [&](const auto& d) {
      using D = std::decay_t<decltype(d)>;
      if constexpr (meta::is_field<D>::value) {
        out_.append(first ? "\"" : ",\"", first ? 1 : 2);
        first = false;
        out_.append(d.name);  // field names are plain ASCII identifiers
        out_.append("\":", 2);
        Value(d.get(r));
      } else if constexpr (meta::is_embed<D>::value) {
        Fields(D::get(r), first);
      }
    });
  }

  void Time(const models::VeskTime& t) {
    out_.push_back('"');
    Keep(Error::Wrap("json: cannot write time: ", t.AppendRFC3339Nano(out_)));
    out_.push_back('"');
  }

  void Keep(Error e) {
    if (err_.ok() && !e.ok()) err_ = std::move(e);
  }

  std::string& out_;
  Error err_;
};

}  // namespace detail

template <class T>
Error Marshal(const T& v, std::string& out) {
  const std::size_t start = out.size();
  detail::Writer w(out);
  w.Value(v);
  if (!w.error().ok()) out.resize(start);
  return w.error();
}

}  // namespace vesk::json
