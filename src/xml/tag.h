// The XML name of a described field, read once at compile time: a path of
// element local names joined by ">", or an attribute of the record's own
// element (",attr"), or that element's own text (",chardata"). A field
// without an XML name is matched by an element spelled like the field name.
#pragma once

#include <string_view>

namespace vesk::xml {

enum class Source { kElement, kAttribute, kCharData };

struct Tag {
  std::string_view path;  // "a>b" for elements, the attribute name, empty for chardata
  Source source = Source::kElement;
  bool valid = true;  // false for an option this decoder does not know
};

constexpr Tag ParseTag(std::string_view field_name, std::string_view xml) {
  if (xml.empty()) return Tag{field_name};
  const auto comma = xml.find(',');
  Tag tag{xml.substr(0, comma)};
  std::string_view options = comma == std::string_view::npos ? std::string_view{} : xml.substr(comma + 1);
  while (!options.empty()) {
    const auto next = options.find(',');
    const std::string_view option = options.substr(0, next);
    if (option == "attr") {
      tag.source = Source::kAttribute;
    } else if (option == "chardata") {
      tag.source = Source::kCharData;
    } else if (option != "omitempty") {
      tag.valid = false;  // omitempty only matters to writers
    }
    options = next == std::string_view::npos ? std::string_view{} : options.substr(next + 1);
  }
  if (tag.source == Source::kCharData) {
    tag.path = {};
  } else if (tag.path.empty()) {
    tag.path = field_name;
  }
  return tag;
}

}  // namespace vesk::xml
