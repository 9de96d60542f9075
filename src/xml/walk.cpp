#include "xml/walk.h"

#include <memory>
#include <string>
#include <vector>

#include "xml/name.h"
#include "xml/reader.h"

namespace vesk::xml::detail {

namespace {

using Token = Reader::Token;
using Kind = Reader::Kind;

bool IsNamespaceDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// Child elements of an open element are matched against these branches and
// feed this record.
struct Target {
  const std::vector<Branch>* branches;
  void* record;
};

// A value filled from an open element's own text when the element ends.
struct TextValue {
  const Slot* slot;
  void* value;
};

// What one open element feeds. An element may feed several fields at once
// (a record and a path through it, say), so its content is read once for
// all of them.
struct Feed {
  std::vector<Target> targets;
  std::vector<TextValue> texts;
  std::string text;  // the own text, when it cannot be a view of the body

  void Clear() {
    targets.clear();
    texts.clear();
    text.clear();
  }
};

class Walker {
 public:
  explicit Walker(Reader& reader) : reader_(reader) {}

  // The root element, whose start tag has been read, as a record.
  Error Root(const Token& root, const Schema& schema, void* record) {
    Feed& feed = FeedAt(0);
    if (Error err = Open(root, schema, record, feed)) return err;
    return Content(root.name, 0, feed);
  }

 private:
  // Registers what a record read from this element takes: its attributes
  // now, its own text at the end, its children on the way.
  Error Open(const Token& start, const Schema& schema, void* record, Feed& feed) {
    if (!schema.attributes.empty()) {
      if (Error err = Attributes(start, schema.attributes, record)) return err;
    }
    if (!schema.children.empty()) feed.targets.push_back(Target{&schema.children, record});
    for (const Slot& s : schema.chardata) feed.texts.push_back(TextValue{&s, s.locate(record)});
    return Error();
  }

  // Reads the content of the open element at this depth, which feeds feed,
  // up to its end tag, then fills its text values.
  Error Content(std::string_view name, size_t depth, Feed& feed) {
    const bool wants_text = !feed.texts.empty();
    // The own text stays a view of the body while it is one piece that needs
    // no decoding; otherwise it is assembled in feed.text.
    std::string_view view;
    bool have_view = false;
    bool buffered = false;
    Token t;
    for (;;) {
      if (!reader_.Next(t)) return reader_.error();
      switch (t.kind) {
        case Kind::kText:
        case Kind::kCData: {
          if (!wants_text) break;
          const bool cdata = t.kind == Kind::kCData;
          const bool verbatim = cdata ? t.text.find('\r') == std::string_view::npos : t.plain;
          if (!buffered && !have_view && verbatim) {
            view = t.text;
            have_view = true;
            break;
          }
          if (!buffered) {
            feed.text.assign(view);
            buffered = true;
          }
          if (cdata) {
            AppendCData(t.text, feed.text);
          } else {
            AppendText(t.text, feed.text);
          }
          break;
        }
        case Kind::kStart:
          if (Error err = Child(t, depth, feed)) return err;
          break;
        case Kind::kEnd:
          return FillTexts(name, feed, buffered ? std::string_view(feed.text) : view);
      }
    }
  }

  Error FillTexts(std::string_view name, const Feed& feed, std::string_view text) {
    for (const TextValue& v : feed.texts) {
      if (Error err = v.slot->read_text(text, v.value)) {
        return Error::Wrap("xml: element <" + std::string(name) + ">: ", err);
      }
    }
    return Error();
  }

  // A child element of the open element at depth: every branch that names
  // it feeds its fields; an element nothing names is skipped whole.
  Error Child(const Token& start, size_t depth, const Feed& parent) {
    Feed& child = FeedAt(depth + 1);
    child.Clear();
    const LocalName local = LocalNameOf(start.name);
    for (const Target& target : parent.targets) {
      const Branch* b = Find(*target.branches, local);
      if (b == nullptr) continue;
      for (const Slot& s : b->slots) {
        void* value = s.locate(target.record);
        if (s.append != nullptr) value = s.append(value);
        if (s.schema == nullptr) {
          child.texts.push_back(TextValue{&s, value});
        } else if (Error err = Open(start, s.schema(), value, child)) {
          return err;
        }
      }
      if (!b->next.empty()) child.targets.push_back(Target{&b->next, target.record});
    }
    if (child.targets.empty() && child.texts.empty()) return Skip();
    return Content(start.name, depth + 1, child);
  }

  Error Skip() {
    Token t;
    for (int open = 1; open > 0;) {
      if (!reader_.Next(t)) return reader_.error();
      if (t.kind == Kind::kStart) ++open;
      if (t.kind == Kind::kEnd) --open;
    }
    return Error();
  }

  Error Attributes(const Token& start, const std::vector<Attribute>& wanted, void* record) {
    AttributeList attrs(start.attrs);
    std::string_view qualified, raw;
    while (attrs.Next(qualified, raw)) {
      if (IsNamespaceDeclaration(qualified)) continue;
      const std::string_view local = LocalNameOf(qualified).text;
      for (const Attribute& a : wanted) {
        if (a.name != local) continue;
        attr_.clear();
        AppendAttributeValue(raw, attr_);
        if (Error err = a.slot.read_text(attr_, a.slot.locate(record))) {
          return Error::Wrap("xml: attribute " + std::string(qualified) + " of <" + std::string(start.name) + ">: ", err);
        }
      }
    }
    return Error();
  }

  static const Branch* Find(const std::vector<Branch>& branches, const LocalName& name) {
    for (const Branch& b : branches) {
      if (b.key == name.key && SameName(b.name, name.text)) return &b;
    }
    return nullptr;
  }

  // One feed per depth of open elements that feed anything, reused from
  // element to element; held by pointer so that a parent's stays in place
  // while deeper ones are added. The depth is bounded by the descriptions.
  Feed& FeedAt(size_t depth) {
    while (feeds_.size() <= depth) feeds_.push_back(std::make_unique<Feed>());
    return *feeds_[depth];
  }

  Reader& reader_;
  std::vector<std::unique_ptr<Feed>> feeds_;
  std::string attr_;
};

}  // namespace

Error DecodeDocument(std::string_view body, std::string_view root_name, const Schema& schema, void* record) {
  Reader reader(body);
  Token root;
  if (!reader.Root(root)) return reader.error();
  if (!root_name.empty() && LocalNameOf(root.name).text != root_name) {
    return Error::New("xml: expected element " + std::string(root_name) + ", got <" + std::string(root.name) + ">");
  }
  if (Error err = Walker(reader).Root(root, schema, record)) return err;
  if (!reader.Finish()) return reader.error();
  return Error();
}

}  // namespace vesk::xml::detail
