#include "xml/walk.h"

#include <string>

#include "xml/document.h"
#include "xml/name.h"

namespace vesk::xml::detail {

namespace {

bool IsNamespaceDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

class Walker {
 public:
  Error Record(pugi::xml_node element, const Schema& schema, void* record) {
    if (!schema.attributes.empty()) {
      if (Error err = Attributes(element, schema.attributes, record)) return err;
    }
    if (!schema.chardata.empty()) {
      const std::string_view text = OwnText(element);
      for (const Slot& s : schema.chardata) {
        if (Error err = s.read_text(text, s.locate(record))) return Failed(element, err);
      }
    }
    return Children(element, schema.children, record);
  }

 private:
  // Every child element that a branch names feeds that branch's fields and
  // then the deeper branches, in document order.
  Error Children(pugi::xml_node element, const std::vector<Branch>& branches, void* record) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      // With the parse options used only elements have names: text and
      // CDATA nodes answer an empty one, which no branch carries.
      const Branch* b = Find(branches, LocalNameOf(child.name()));
      if (b == nullptr) continue;
      for (const Slot& s : b->slots) {
        if (Error err = Fill(child, s, record)) return err;
      }
      if (!b->next.empty()) {
        if (Error err = Children(child, b->next, record)) return err;
      }
    }
    return Error();
  }

  Error Fill(pugi::xml_node element, const Slot& slot, void* record) {
    void* value = slot.locate(record);
    if (slot.append != nullptr) value = slot.append(value);
    if (slot.schema != nullptr) return Record(element, slot.schema(), value);
    if (Error err = slot.read_text(OwnText(element), value)) return Failed(element, err);
    return Error();
  }

  Error Attributes(pugi::xml_node element, const std::vector<Attribute>& wanted, void* record) {
    for (pugi::xml_attribute attr = element.first_attribute(); attr; attr = attr.next_attribute()) {
      const std::string_view qualified = attr.name();
      if (IsNamespaceDeclaration(qualified)) continue;
      const std::string_view local = LocalNameOf(attr.name()).text;
      for (const Attribute& a : wanted) {
        if (a.name != local) continue;
        if (Error err = a.slot.read_text(attr.value(), a.slot.locate(record))) {
          return Error::Wrap("xml: attribute " + std::string(qualified) + " of <" + element.name() + ">: ", err);
        }
      }
    }
    return Error();
  }

  static const Branch* Find(const std::vector<Branch>& branches, const LocalName& name) {
    for (const Branch& b : branches) {
      if (b.key == name.key && b.name == name.text) return &b;
    }
    return nullptr;
  }

  // Text and CDATA directly inside the element, concatenated. Most elements
  // hold one piece, which is returned without copying.
  std::string_view OwnText(pugi::xml_node element) {
    std::string_view single;
    bool joined = false;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) continue;
      if (single.data() == nullptr) {
        single = n.value();
        continue;
      }
      if (!joined) {
        scratch_.assign(single);
        joined = true;
      }
      scratch_ += n.value();
    }
    return joined ? std::string_view(scratch_) : single;
  }

  static Error Failed(pugi::xml_node element, const Error& err) {
    return Error::Wrap("xml: element <" + std::string(element.name()) + ">: ", err);
  }

  std::string scratch_;
};

}  // namespace

Error DecodeDocument(std::string_view body, std::string_view root_name, const Schema& schema, void* record) {
  pugi::xml_document doc;
  if (Error err = ParseDocument(body, doc)) return err;
  const pugi::xml_node root = doc.document_element();
  if (!root_name.empty() && LocalNameOf(root.name()).text != root_name) {
    return Error::New("xml: expected element " + std::string(root_name) + ", got <" + root.name() + ">");
  }
  return Walker().Record(root, schema, record);
}

}  // namespace vesk::xml::detail
