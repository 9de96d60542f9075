#include "xml/walk.h"

#include <cstring>
#include <string>

#include "xml/document.h"
#include "xml/name.h"

namespace vesk::xml::detail {

namespace {

void* FieldOf(void* record, const Slot& slot) { return static_cast<char*>(record) + slot.offset; }

// "xmlns" or "xmlns:...": declares a namespace, never a value.
bool IsNamespaceDeclaration(const char* name) {
  return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The tree holds elements, text and CDATA only (the parse options leave out
// comments, processing instructions and declarations). Text and CDATA nodes
// have an empty name and elements an empty value, which the walk relies on
// instead of asking each node for its type.
//
// The walk visits every node once or twice, so its steps answer a plain flag
// and keep the first error in the walker rather than passing Error values.
class Walker {
 public:
  // Fills a record from its element: attributes, own text, then children.
  bool Record(pugi::xml_node element, const Schema& schema, void* record) {
    if (!schema.attributes.empty() && !Attributes(element, schema.attributes, record)) return false;
    if (!schema.chardata.empty()) {
      const std::string_view text = OwnText(element);
      for (const Slot& s : schema.chardata) {
        if (!Read(element, s, text, FieldOf(record, s))) return false;
      }
    }
    return schema.children.empty() || Children(element, schema.children, record, nullptr);
  }

  Error& error() { return error_; }

 private:
  // Every child element that a branch names feeds that branch's fields and
  // then the deeper branches, in document order. path_start is the child of
  // the record's element that the current paths go through, null while the
  // children are that element's own.
  bool Children(pugi::xml_node element, const Level& level, void* record, const pugi::xml_node* path_start) {
    for (pugi::xml_node child = element.first_child();; child = child.next_sibling()) {
      // An element's name is never empty, so only an empty one asks
      // whether the children have run out.
      const char* name = child.name();
      if (*name == '\0') {
        if (!child) return true;
        continue;
      }
      const Branch* b = level.Find(name);
      if (b == nullptr) continue;
      const pugi::xml_node& start = path_start != nullptr ? *path_start : child;
      for (const Slot& s : b->slots) {
        if (!Fill(child, s, record, start)) return false;
      }
      if (!b->next.empty() && !Children(child, b->next, record, &start)) return false;
    }
  }

  bool Fill(pugi::xml_node element, const Slot& slot, void* record, pugi::xml_node path_start) {
    void* value = FieldOf(record, slot);
    if (slot.append != nullptr) {
      void* last = slot.append(value);
      value = last != nullptr ? last : slot.first(value, RunLength(path_start));
    }
    if (slot.schema != nullptr) return Record(element, *slot.schema, value);
    return Read(element, slot, OwnText(element), value);
  }

  // The elements named like start in the run of siblings it begins (text
  // between them aside), up to the largest page the gateway asks for. A list
  // met first below start gets about one element from each, so this is the
  // room it is given.
  static size_t RunLength(pugi::xml_node start) {
    constexpr size_t kLargestPage = 1000;
    const char* name = start.name();
    size_t n = 1;
    for (pugi::xml_node s = start.next_sibling(); s && n < kLargestPage; s = s.next_sibling()) {
      const char* other = s.name();
      if (*other == '\0') continue;
      if (std::strcmp(other, name) != 0) break;
      ++n;
    }
    return n;
  }

  bool Read(pugi::xml_node element, const Slot& slot, std::string_view text, void* value) {
    Error err = slot.read_text(text, value);
    if (err.ok()) return true;
    error_ = Error::Wrap("xml: element <" + std::string(element.name()) + ">: ", err);
    return false;
  }

  bool Attributes(pugi::xml_node element, const std::vector<Attribute>& wanted, void* record) {
    for (pugi::xml_attribute attr = element.first_attribute(); attr; attr = attr.next_attribute()) {
      const char* qualified = attr.name();
      if (IsNamespaceDeclaration(qualified)) continue;
      const char* local = LocalPart(qualified);
      for (const Attribute& a : wanted) {
        if (!SameLocalName(a.name, local)) continue;
        Error err = a.slot.read_text(attr.value(), FieldOf(record, a.slot));
        if (err.ok()) continue;
        error_ = Error::Wrap("xml: attribute " + std::string(qualified) + " of <" + element.name() + ">: ", err);
        return false;
      }
    }
    return true;
  }

  // Text and CDATA directly inside the element, concatenated (child
  // elements add nothing: their value is empty). Most elements hold one
  // piece, which is returned without copying. A missing first child answers
  // an empty value and no sibling.
  std::string_view OwnText(pugi::xml_node element) {
    pugi::xml_node n = element.first_child();
    const std::string_view first = n.value();
    bool joined = false;
    while ((n = n.next_sibling())) {
      const char* piece = n.value();
      if (*piece == '\0') continue;
      if (!joined) {
        scratch_.assign(first);
        joined = true;
      }
      scratch_ += piece;
    }
    return joined ? std::string_view(scratch_) : first;
  }

  std::string scratch_;
  Error error_;
};

}  // namespace

Error DecodeDocument(std::string_view body, std::string_view root_name, const Schema& schema, void* record) {
  pugi::xml_document doc;
  if (Error err = ParseDocument(body, doc)) return err;
  const pugi::xml_node root = doc.document_element();
  if (!root_name.empty() && !SameLocalName(root_name, LocalPart(root.name()))) {
    return Error::New("xml: expected element " + std::string(root_name) + ", got <" + root.name() + ">");
  }
  Walker walker;
  if (!walker.Record(root, schema, record)) return walker.error();
  return Error();
}

}  // namespace vesk::xml::detail
