// A SOAP request as the sandbox reads it: the one operation element under
// the envelope's Body, and values below it found by local names, whatever
// the prefixes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/error.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace vesk::sandbox {

class SoapRequest {
 public:
  // Fails when the body is not XML, its root is not an Envelope, or its Body
  // holds no element.
  static Result<std::shared_ptr<const SoapRequest>> Parse(std::string_view body);
  ~SoapRequest();

  std::string_view operation() const { return operation_; }
  // The text of the element at `path` (local names joined by ">") below the
  // operation element, white space around it removed; nullopt when absent.
  std::optional<std::string_view> Text(std::string_view path) const;
  // The local name of the first element below the element at `path`;
  // nullopt when there is none.
  std::optional<std::string_view> FirstChild(std::string_view path) const;

 private:
  SoapRequest();
  std::unique_ptr<pugi::xml_document> doc_;
  std::unique_ptr<pugi::xml_node> op_;
  std::string_view operation_;
};

// The paging options of a list request: listOptions>count and >offset.
struct ListOptions {
  uint64_t count;
  uint64_t offset;
};
inline constexpr uint64_t kDefaultCount = 1000;  // also the largest page
// Fails with a text for a fault when a value is not a non-negative number.
// `under` is the path of the element holding the list options ("" for the
// operation element itself).
Result<ListOptions> ReadListOptions(const SoapRequest& r, std::string_view under = "");

}  // namespace vesk::sandbox
