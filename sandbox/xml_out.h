// The sandbox's own writer of answer XML: elements by their qualified names
// as written ("dt:name"), text escaped, on one line, appended in place to
// the answer being built. Texts are left out when empty, as the service
// leaves out what a record does not have; flags, numbers and times are
// always written, except inside a Group that ends up holding nothing but
// zero values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/veskTime.h"
#include "sandbox/time_form.h"

namespace vesk::sandbox {

class XmlOut {
 public:
  XmlOut(std::string& out, TimeForm times) : out_(out), times_(times) {}

  void Open(std::string_view name);
  // Attribute values are escaped.
  using Attributes = std::vector<std::pair<std::string_view, std::string>>;
  void Open(std::string_view name, const Attributes& attributes);
  void Close(std::string_view name);
  void Text(std::string_view name, std::string_view text);  // nothing for an empty text
  void Flag(std::string_view name, bool value);
  void Int(std::string_view name, int64_t value);
  void Number(std::string_view name, float value);  // the shortest text that reads back as the same float
  void Time(std::string_view name, const models::VeskTime& t);
  // An element holding only escaped text, written even when empty.
  void Element(std::string_view name, std::string_view text);
  void Element(std::string_view name, const Attributes& attributes, std::string_view text);

  // An element that is taken back at its end when nothing but zero values
  // (empty texts, false, 0, the zero time) was written into it.
  class Group {
   public:
    Group(XmlOut& w, std::string_view name);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    XmlOut& w_;
    std::string_view name_;
    std::size_t start_;
    uint64_t values_;
  };

 private:
  void Leaf(std::string_view name, std::string_view text, bool significant);

  std::string& out_;
  TimeForm times_;
  uint64_t values_ = 0;  // values other than zero written so far
};

// The entries of a list that may be absent.
template <class T>
std::span<const T> Entries(const std::optional<std::vector<T>>& list) {
  return list ? std::span<const T>(*list) : std::span<const T>();
}

// Appends text with the markup characters escaped (quotation marks too, for attributes).
void AppendEscaped(std::string& out, std::string_view text);

}  // namespace vesk::sandbox
