#include "xml/schema.h"

#include "xml/name.h"

namespace vesk::xml {

namespace {

Branch& BranchNamed(std::vector<Branch>& branches, std::string_view name) {
  for (Branch& b : branches) {
    if (b.name == name) return b;
  }
  return branches.emplace_back(Branch{name, NameKey(name), {}, {}});
}

}  // namespace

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
  std::vector<Branch>* level = &children;
  std::string_view rest = tag.path;
  for (;;) {
    const auto gt = rest.find('>');
    Branch& b = BranchNamed(*level, rest.substr(0, gt));
    if (gt == std::string_view::npos) {
      b.slots.push_back(slot);
      return;
    }
    level = &b.next;
    rest.remove_prefix(gt + 1);
  }
}

}  // namespace vesk::xml
