/*
 * Runs Boost.JSON's streaming parser over the whole text with a handler that steers each value
 * through Ops tables. A stack of frames follows the open objects and arrays, next_ holds the slot
 * that the last key chose, and values that arrive in parts are gathered in one buffer per kind.
 * The first value a slot cannot take stops the parse with an error that names the field path from
 * the outermost named record. Otherwise parser errors become syntax errors, and a top-level value
 * followed by more data is refused.
 */
#include "json/decoder.h"

#include <boost/json/basic_parser_impl.hpp>
#include <limits>
#include <vector>

namespace vesk::json::detail {

namespace {

namespace bj = boost::json;

// Deep enough for any record and for generous unknown values; the limit only
// bounds the parser's memory.
constexpr std::size_t kMaxDepth = 1000;

// The skip table's callbacks accept every kind of value and drop it; objects and arrays open
// further skip slots, so a nested unknown value is read through to its end.
Error NoError(void*, std::string_view) { return Error(); }
void Ignore(void*) {}
void IgnoreBool(void*, bool) {}
Slot Skip(void*) { return Slot{nullptr, &SkipOps(), {}}; }
Error SkipKey(void*, std::string_view, std::size_t&, Slot& next) {
  next = Skip(nullptr);
  return Error();
}
std::string NoType() { return "any"; }

// The handler of Boost.JSON's streaming parser: every value goes to the slot
// that the enclosing object's last key or the enclosing array chose.
class Handler {
 public:
  // The handler sets no limits of its own; nesting is bounded by max_depth in Decode.
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  explicit Handler(Slot root) : next_(root) { frames_.reserve(16); }

  const Error& error() const { return err_; }

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }

  bool on_object_begin(bj::error_code& ec) {
    const Slot s = Take();
    // A null object callback means the slot takes no object, e.g. an object where an int32 is
    // expected.
    if (s.ops->object == nullptr) return Fail(s, "object", Error(), ec);
    // For a record or a map the target is the value itself, for a reference it is the referenced
    // record, and for a skip it is another skip slot.
    frames_.push_back(Frame{s, s.ops->object(s.p), 0, false});
    return true;
  }
  bool on_object_end(std::size_t, bj::error_code&) {
    frames_.pop_back();
    return true;
  }
  bool on_array_begin(bj::error_code& ec) {
    const Slot s = Take();
    if (s.ops->array == nullptr) return Fail(s, "array", Error(), ec);
    frames_.push_back(Frame{s, s.ops->array(s.p), 0, true});
    return true;
  }
  bool on_array_end(std::size_t, bj::error_code&) {
    frames_.pop_back();
    return true;
  }

  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code& ec) {
    // A key split across parts is joined in key_; a key in one piece is read where it lies.
    const std::string_view key = Complete(key_, s);
    Frame& f = frames_.back();
    // Each frame keeps its own hint, so nested records do not disturb one another's guess of the
    // next field.
    const Error e = f.target.ops->key(f.target.p, key, f.hint, next_);
    if (!e.ok()) return FailKey(key, ec);
    key_.clear();
    return true;
  }

  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    str_.append(s.data(), s.size());
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code& ec) {
    const Slot t = Take();
    if (t.ops->string == nullptr) return Fail(t, "string", Error(), ec);
    const Error e = t.ops->string(t.p, Complete(str_, s));
    str_.clear();
    // Fail always returns false, so the result is whether the string was taken.
    return e.ok() || Fail(t, "string", e, ec);
  }

  bool on_number_part(bj::string_view s, bj::error_code&) {
    num_.append(s.data(), s.size());
    return true;
  }
  // The number's text is passed on, not the value the parser made of it, so the slot's reader
  // decides the range and precision: int32 and float32 parse the text themselves.
  bool on_int64(int64_t, bj::string_view s, bj::error_code& ec) { return Number(s, ec); }
  bool on_uint64(uint64_t, bj::string_view s, bj::error_code& ec) { return Number(s, ec); }
  bool on_double(double, bj::string_view s, bj::error_code& ec) { return Number(s, ec); }

  bool on_bool(bool b, bj::error_code& ec) {
    const Slot t = Take();
    if (t.ops->boolean == nullptr) return Fail(t, "bool", Error(), ec);
    t.ops->boolean(t.p, b);
    return true;
  }
  bool on_null(bj::error_code&) {
    const Slot t = Take();
    // Every table has a null callback, so null never fails.
    t.ops->null(t.p);
    return true;
  }

  // Comments are not enabled in the parse options, so these never come.
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }

 private:
  struct Frame {
    Slot opened;  // the slot whose value this object or array is
    Slot target;  // takes its keys or elements
    std::size_t hint;
    bool array;
  };

  // The slot of the value that starts now.
  Slot Take() {
    // Inside an array each value gets a fresh element slot; otherwise it goes to the slot that the
    // last key chose, or to the root slot.
    if (!frames_.empty() && frames_.back().array) {
      const Slot& list = frames_.back().target;
      return list.ops->element(list.p);
    }
    return next_;
  }

  // A value delivered in parts is gathered in buf; one in a single piece is
  // used where it lies.
  static std::string_view Complete(std::string& buf, bj::string_view last) {
    // Once the buffer has parts in it, the last piece is appended and the buffer is cleared later
    // by the caller.
    if (buf.empty()) return std::string_view(last.data(), last.size());
    buf.append(last.data(), last.size());
    return buf;
  }

  bool Number(bj::string_view s, bj::error_code& ec) {
    const Slot t = Take();
    const std::string_view text = Complete(num_, s);
    bool ok = true;
    if (t.ops->number == nullptr) {
      ok = Fail(t, "number " + std::string(text), Error(), ec);
    } else if (Error e = t.ops->number(t.p, text); !e.ok()) {
      ok = Fail(t, "number " + std::string(text), e, ec);
    }
    // Cleared on both paths so that the next number starts empty.
    num_.clear();
    return ok;
  }

  // The field path from the outermost named record on, as
  // "Record.Field.Field", down to the value of slot s inside the first depth
  // frames; empty when no named record encloses it.
  std::string Path(const Slot& s, std::size_t depth) const {
    std::string path;
    auto add = [&](std::string_view name) {
      // Names are added only after a named record has started the path; field names before it are
      // dropped, and so are the empty names of list elements.
      if (path.empty() || name.empty()) return;
      path += '.';
      path += name;
    };
    // Example: root record "App", its field "Owner" (a record), then field "Name". Frame 0 has no
    // name, so path becomes "App"; frame 1 adds "Owner"; s adds "Name", giving "App.Owner.Name".
    for (std::size_t i = 0; i < depth; ++i) {
      add(frames_[i].opened.name);
      if (path.empty()) path = frames_[i].target.ops->record_name;
    }
    add(s.name);
    return path;
  }

  std::string Place(const Slot& s, std::size_t depth) const {
    const std::string path = Path(s, depth);
    std::string place = path.empty() ? "value" : "field " + path;
    return place + " of type " + s.ops->type_name();
  }

  bool Fail(const Slot& s, const std::string& found, const Error& cause, bj::error_code& ec) {
    std::string text = "json: cannot unmarshal " + found + " into " + Place(s, frames_.size());
    // A Mismatch cause adds nothing, while any other cause, such as a time parse error, is
    // appended.
    if (!cause.ok() && !cause.SameAs(Mismatch())) text += ": " + cause.Text();
    err_ = Error::New(std::move(text));
    // This code makes the parser stop, and Decode then reports err_ rather than ec.
    ec = bj::error::exception;
    return false;
  }

  bool FailKey(std::string_view key, bj::error_code& ec) {
    // The key belongs to the object on top of the stack, so the place is that object's opened
    // slot, seen from the frames outside it.
    err_ = Error::New("json: cannot unmarshal key \"" + std::string(key) + "\" into " +
                      Place(frames_.back().opened, frames_.size() - 1));
    ec = bj::error::exception;
    return false;
  }

  Slot next_;
  std::vector<Frame> frames_;
  std::string key_, str_, num_;
  Error err_;
};

Error SyntaxError(const bj::error_code& ec, std::size_t offset) {
  // incomplete means the text ended inside a value.
  if (ec == bj::error::incomplete) return Error::New("json: unexpected end of JSON input");
  return Error::New("json: syntax error at offset " + std::to_string(offset) + ": " + ec.message());
}

}  // namespace

const Error& Mismatch() {
  // A single shared instance, so that SameAs can tell a plain mismatch from any other cause.
  static const Error e = Error::New("json: value does not fit");
  return e;
}

const Ops& SkipOps() {
  static constexpr Ops ops{&NoType, {}, &NoError, &NoError, &IgnoreBool, &Ignore, &Skip, &SkipKey, &Skip, &Skip};
  return ops;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  // A length check comes first, so texts of different lengths are never equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

Error Decode(std::string_view text, Slot root) {
  bj::parse_options opt;
  opt.max_depth = kMaxDepth;
  opt.allow_invalid_utf8 = true;  // the reader replaces invalid bytes by U+FFFD
  bj::basic_parser<Handler> parser(opt, root);
  bj::error_code ec;
  // more=false hands over the whole text as complete; the parser stops after the first top-level
  // value or at the first error, and answers how many bytes it used.
  const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  // The handler's error is checked first, because its failures also set ec.
  if (!parser.handler().error().ok()) return parser.handler().error();
  if (ec) return SyntaxError(ec, used);
  // A complete value followed by more, as in "{} x", stops short of the end.
  if (used != text.size()) {
    return Error::New("json: syntax error at offset " + std::to_string(used) + ": data after the top-level value");
  }
  return Error();
}

}  // namespace vesk::json::detail
