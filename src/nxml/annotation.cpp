/*
 * Parses one field annotation: "-" marks the field as skipped, text before the first blank is the
 * namespace, and text after the first comma lists flags. The name part may be a chain split on
 * '>'. Flag words are OR-ed together and checked by ValidFlags, and a parse with no mode becomes
 * an element. The last piece of the chain is the name and the earlier pieces are its parents.
 */
#include "nxml/annotation.h"

#include <bit>

#include "nxml/errors.h"

namespace vesk::nxml::detail {
namespace {

// At least one piece always comes back: "a,,b" gives "a", "", "b", and empty text gives one empty
// piece.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = text.find(sep);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

uint16_t FlagOf(std::string_view word) {
  if (word == "attr") return kAttr;
  if (word == "chardata") return kCharData;
  if (word == "cdata") return kCData;
  if (word == "innerxml") return kInnerXML;
  if (word == "comment") return kComment;
  if (word == "any") return kAny;
  if (word == "omitempty") return kOmitEmpty;
  return 0;  // unknown flags are ignored
}

// Flags valid for this name part and field, with the element mode made explicit.
bool ValidFlags(uint16_t& flags, std::string_view name_part, bool is_xmlname) {
  // With no mode the field becomes an element. More than one mode, any mode on XMLName, or a name
  // joined to a mode other than attr is rejected: "x,cdata" fails while ",cdata" passes.
  const uint16_t mode = flags & kModeMask;
  if (mode == 0) {
    flags |= kElement;
  } else if (std::popcount(mode) > 1 || is_xmlname || (!name_part.empty() && mode != kAttr)) {
    return false;
  }
  return !(flags & kOmitEmpty) || (flags & (kElement | kAttr));
}

}  // namespace

Result<Annotation> ParseAnnotation(std::string_view text, const FieldRef& ref) {
  Annotation a;
  if (text == "-") {
    a.skip = true;
    return a;
  }
  std::string_view tag = text;
  if (const auto blank = tag.find(' '); blank != std::string_view::npos) {
    a.xmlns = tag.substr(0, blank);
    tag.remove_prefix(blank + 1);
  }
  std::string_view flag_text;
  if (const auto comma = tag.find(','); comma != std::string_view::npos) {
    flag_text = tag.substr(comma + 1);
    tag = tag.substr(0, comma);
    // The default kElement is cleared so that only the listed flags count; ",omitempty" regains
    // kElement in ValidFlags.
    a.flags = 0;
    for (std::string_view word : Split(flag_text, ',')) a.flags |= FlagOf(word);
    if (!ValidFlags(a.flags, tag, ref.is_xmlname)) return ErrInvalidTag(ref.field, ref.owner, text);
  }
  if (!a.xmlns.empty() && tag.empty()) return ErrNamespaceWithoutName(ref.field, ref.owner, text);
  if (ref.is_xmlname || tag.empty()) {
    a.name = tag;  // the record's own name is taken whole, chains are not read there
    return a;
  }
  std::vector<std::string_view> pieces = Split(tag, '>');
  // An empty first piece takes the field's name: ">b" on field F gives parents [F] and name b.
  if (pieces.front().empty()) pieces.front() = ref.field;
  if (pieces.back().empty()) return ErrTrailingChain(ref.field, ref.owner);
  a.name = pieces.back();
  pieces.pop_back();
  // Chains are only for elements: "a>b,attr" is rejected.
  if (!pieces.empty() && !(a.flags & kElement)) return ErrChainWithFlag(tag, flag_text);
  a.parents = std::move(pieces);
  return a;
}

}  // namespace vesk::nxml::detail
