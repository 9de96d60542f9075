// A small record of one text element and one attribute, for the tests of
// what the decoder does with a document's markup and encoding.
#pragma once

#include <string>

#include "models/meta.h"

namespace vesk::xml::testing {

struct Doc {
  std::string Text;
  std::string Attr;
};
constexpr auto describe(meta::Tag<Doc>) {
  return meta::record<Doc>("Doc", meta::field("Text", &Doc::Text, "text"), meta::field("Attr", &Doc::Attr, "a,attr"));
}

}  // namespace vesk::xml::testing
