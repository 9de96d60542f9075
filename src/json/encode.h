// The JSON writer, driven by the record descriptions. Include it only to
// write a type that json.h does not list; the listed types are compiled
// once, in the library.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/huge_pages.h"
#include "json/buffer.h"
#include "json/json.h"
#include "json/number.h"
#include "json/text.h"
#include "json/traits.h"
#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::json {

namespace detail {

// The text before field I of Rec's value: ,"Name": (field names are plain
// ASCII identifiers, so they need no escapes).
template <class Rec, std::size_t I>
inline constexpr auto kKey = [] {
  constexpr std::string_view name = std::get<I>(meta::descriptor<Rec>().fields).name;
  std::array<char, name.size() + 4> key{};
  key[0] = ',';
  key[1] = '"';
  for (std::size_t i = 0; i < name.size(); ++i) key[i + 2] = name[i];
  key[name.size() + 2] = '"';
  key[name.size() + 3] = ':';
  return key;
}();

// Writes the JSON form of values. The first failure is kept; writing goes
// on regardless, since the caller throws the output away on failure.
class Writer {
 public:
  explicit Writer(Buffer& out) : out_(out) {}
  const Error& error() const { return err_; }

  template <class T>
  void Value(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      PutString(v, out_);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_.Put(v ? std::string_view("true") : std::string_view("false"));
    } else if constexpr (std::is_same_v<T, float>) {
      Keep(PutFloat32(v, out_));
    } else if constexpr (std::is_integral_v<T>) {
      PutInt(v, out_);
    } else if constexpr (std::is_same_v<T, models::VeskTime>) {
      Time(v);
    } else if constexpr (meta::is_list_v<T> || meta::is_map_v<T> || is_optional_v<T>) {
      if (v) {
        Present(*v);
      } else {
        out_.Put("null");
      }
    } else if constexpr (is_vector_v<T>) {
      Array(v);
    } else {
      static_assert(meta::Described<T>, "no JSON form for this type");
      out_.Put('{');
      bool first = true;
      Fields(v, first);
      out_.Put('}');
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
    out_.Put('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i != 0) out_.Put(',');
      Value(v[i]);
    }
    out_.Put(']');
  }

  // Keys in ascending byte order of their text; std::map<std::string, V>
  // already iterates so (std::string compares bytes as unsigned).
  template <class V>
  void Map(const std::map<std::string, V>& m) {
    out_.Put('{');
    bool first = true;
    for (const auto& [k, v] : m) MapEntry(k, v, first);
    out_.Put('}');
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
    out_.Put('{');
    bool first = true;
    for (const auto& [k, v] : entries) MapEntry(k, *v, first);
    out_.Put('}');
  }

  template <class V>
  void MapEntry(const std::string& key, const V& v, bool& first) {
    if (!first) out_.Put(',');
    first = false;
    PutString(key, out_);
    out_.Put(':');
    Value(v);
  }

  // The fields of Rec, embedded records flattened at their place.
  template <class Rec>
  void Fields(const Rec& r, bool& first) {
    using Entries = decltype(meta::descriptor<Rec>().fields);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (Entry<Rec, I>(r, first), ...);
    }(std::make_index_sequence<std::tuple_size_v<Entries>>{});
  }

  template <class Rec, std::size_t I>
  void Entry(const Rec& r, bool& first) {
    constexpr auto d = std::get<I>(meta::descriptor<Rec>().fields);
    using D = std::decay_t<decltype(d)>;
    if constexpr (meta::is_field<D>::value) {
      constexpr auto& key = kKey<Rec, I>;
      out_.Put(first ? std::string_view(key.data() + 1, key.size() - 1) : std::string_view(key.data(), key.size()));
      first = false;
      Value(d.get(r));
    } else if constexpr (meta::is_embed<D>::value) {
      Fields(D::get(r), first);
    }
  }

  void Time(const models::VeskTime& t) {
    scratch_.clear();
    Keep(Error::Wrap("json: cannot write time: ", t.AppendRFC3339Nano(scratch_)));
    out_.Put('"');
    out_.Put(scratch_);
    out_.Put('"');
  }

  void Keep(Error e) {
    if (err_.ok() && !e.ok()) err_ = std::move(e);
  }

  Buffer& out_;
  Error err_;
  std::string scratch_;  // a time's text
};

}  // namespace detail

template <class T>
Error Marshal(const T& v, std::string& out) {
  detail::Buffer buf(out);
  const std::size_t start = buf.size();
  detail::Writer w(buf);
  w.Value(v);
  if (!w.error().ok()) buf.Truncate(start);
  buf.Finish();
  return w.error();
}

// A JSON array written one element at a time into the end of `out`, in
// place. Room for the whole array is made once (Expect), so a large answer
// whose size is known beforehand is written without being moved to grow.
// Until Close, the bytes of `out` past its old end are not yet the array.
template <class T>
class ArrayWriter {
 public:
  explicit ArrayWriter(std::string& out) : out_(out), buf_(out) {}
  ArrayWriter(const ArrayWriter&) = delete;
  ArrayWriter& operator=(const ArrayWriter&) = delete;

  // Makes room for `bytes` more, elements and separators together, the
  // closing bracket and a line break after it. A large answer asks for huge
  // pages: at 4 KiB a page its first-touch faults took a third of a listing.
  void Expect(std::size_t bytes) {
    ReserveToFill(out_, buf_.size() + bytes + 2 + detail::kMostReserved);
  }

  // Appends one element; on failure nothing of it stays.
  Error Add(const T& v) {
    const std::size_t mark = buf_.size();
    buf_.Put(count_ == 0 ? '[' : ',');
    detail::Writer w(buf_);
    w.Value(v);
    if (!w.error().ok()) {
      buf_.Truncate(mark);
      return w.error();
    }
    ++count_;
    return Error();
  }

  // The bytes written since the start or the last Forget: an array sent in
  // pieces hands out each and then forgets it, so its buffer stays small.
  std::string_view Written() const { return std::string_view(out_.data(), buf_.size()); }
  void Forget() { buf_.Truncate(0); }

  // Ends the array ("[]" when nothing was added).
  void Close() {
    buf_.Put(count_ == 0 ? std::string_view("[]") : std::string_view("]"));
    buf_.Finish();
  }

 private:
  std::string& out_;
  detail::Buffer buf_;
  std::size_t count_ = 0;
};

}  // namespace vesk::json
