/*
 * Parses a request body as a SOAP envelope with pugixml and reads values below its operation
 * element. Element names are matched by local name, the part after the first colon, so any
 * namespace prefix matches. Parse keeps the document alive in the returned object, and Text and
 * FirstChild hand out views into it that stay valid while that object lives.
 */
#include "sandbox/soap.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <string>

namespace vesk::sandbox {
namespace {

std::string_view Local(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

pugi::xml_node Child(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    // Only the first matching element counts; text and comments between elements are passed over.
    if (c.type() == pugi::node_element && Local(c.name()) == local) return c;
  }
  return {};
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

SoapRequest::SoapRequest() : doc_(std::make_unique<pugi::xml_document>()) {}
SoapRequest::~SoapRequest() = default;

Result<std::shared_ptr<const SoapRequest>> SoapRequest::Parse(std::string_view body) {
  std::shared_ptr<SoapRequest> r(new SoapRequest());
  const pugi::xml_parse_result parsed = r->doc_->load_buffer(body.data(), body.size());
  if (!parsed) return Error::New(std::string("the request is not XML: ") + parsed.description());
  const pugi::xml_node root = r->doc_->document_element();
  if (Local(root.name()) != "Envelope") return Error::New("the request is not a SOAP envelope");
  // A missing Body gives a null node whose find_child is null too, so it fails with the same error
  // as an empty Body.
  pugi::xml_node op = Child(root, "Body").find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
  if (!op) return Error::New("the request's Body holds no operation");
  r->op_ = std::make_unique<pugi::xml_node>(op);
  r->operation_ = Local(op.name());
  return std::shared_ptr<const SoapRequest>(std::move(r));
}

namespace {

pugi::xml_node At(pugi::xml_node n, std::string_view path) {
  while (n && !path.empty()) {
    // Steps are separated by '>': "listOptions>count" goes to the listOptions child, then its
    // count child; a missing step makes the rest null.
    const auto step = path.find('>');
    n = Child(n, path.substr(0, step));
    path = step == std::string_view::npos ? std::string_view{} : path.substr(step + 1);
  }
  return n;
}

}  // namespace

std::optional<std::string_view> SoapRequest::Text(std::string_view path) const {
  const pugi::xml_node n = At(*op_, path);
  if (!n) return std::nullopt;
  // The text of the node's first text child, trimmed; an element holding only child elements gives
  // an empty view.
  return Trim(n.child_value());
}

std::optional<std::string_view> SoapRequest::FirstChild(std::string_view path) const {
  const pugi::xml_node n = At(*op_, path).find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; });
  if (!n) return std::nullopt;
  return Local(n.name());
}

Result<ListOptions> ReadListOptions(const SoapRequest& r, std::string_view under) {
  constexpr uint64_t kLargest = INT32_MAX;  // the service's integers
  ListOptions o{kDefaultCount, 0};
  for (auto [name, value] : {std::pair{"count", &o.count}, std::pair{"offset", &o.offset}}) {
    // With under "filter" the paths read are "filter>listOptions>count" and
    // "filter>listOptions>offset".
    const std::string prefix = under.empty() ? std::string() : std::string(under) + ">";
    const std::optional<std::string_view> text = r.Text(prefix + "listOptions>" + name);
    if (!text) continue;
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    // Unsigned parsing turns away signs, so "-1", "12a", an empty value and anything above
    // INT32_MAX all fail.
    if (text->empty() || ec != std::errc() || end != text->data() + text->size() || v > kLargest) {
      return Error::New(std::string("listOptions: ") + name + " \"" + std::string(*text) +
                        "\" is not a number from 0 to " + std::to_string(kLargest));
    }
    *value = v;
  }
  // The service's page: a count of 0 asks for the default, larger ones are cut to it.
  if (o.count == 0 || o.count > kDefaultCount) o.count = kDefaultCount;
  return o;
}

}  // namespace vesk::sandbox
