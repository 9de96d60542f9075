/*
 * Builds a Schema's lookup tree: attribute and chardata slots go to flat lists, element slots into
 * nested Levels, one per '>'-separated path part.
 */
#include "xml/schema.h"

namespace vesk::xml {

Branch& Level::Named(std::string_view name) {
  for (Branch& b : branches_) {
    if (b.name == name) return b;
  }
  // A new branch becomes its bucket's head and keeps the old head as same_bucket; an empty name
  // uses bucket 0.
  uint16_t& bucket = first_[Bucket(name.empty() ? '\0' : name.front())];
  const uint16_t chain = bucket;
  bucket = static_cast<uint16_t>(branches_.size());
  return branches_.emplace_back(Branch{name, chain, {}, {}});
}

void Schema::Place(const Tag& tag, const Slot& slot) {
  switch (tag.source) {
    case Source::kAttribute:
      attributes.push_back(Attribute{tag.path, slot});
      return;
    case Source::kCharData:
      chardata.push_back(slot);
      return;
    case Source::kElement:
      break;
  }
  Level* level = &children;
  std::string_view rest = tag.path;
  for (;;) {
    const auto gt = rest.find('>');
    Branch& b = level->Named(rest.substr(0, gt));
    if (gt == std::string_view::npos) {
      b.slots.push_back(slot);
      return;
    }
    level = &b.next;
    rest.remove_prefix(gt + 1);
  }
}

}  // namespace vesk::xml
