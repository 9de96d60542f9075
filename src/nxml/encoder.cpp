#include "nxml/encoder.h"

#include <optional>
#include <ostream>
#include <vector>

#include "nxml/empty.h"
#include "nxml/errors.h"
#include "nxml/number.h"

namespace vesk::nxml::detail {
namespace {

bool IsBytes(const TypeInfo& t) {
  if (t.kind != Kind::kList) return false;
  const TypeInfo& e = t.elem();
  return e.kind == Kind::kUint && e.bits == 8;
}

// The value as it is, for texts and lists of bytes; nothing for other kinds.
std::optional<std::string_view> RawText(const TypeInfo& t, const void* v) {
  if (t.kind == Kind::kString) return *static_cast<const std::string*>(v);
  if (!IsBytes(t)) return std::nullopt;
  const std::size_t n = t.size(v);
  if (n == 0) return std::string_view{};
  return std::string_view(static_cast<const char*>(t.at(v, 0)), n);
}

// The open elements of the parent chains of a record's fields.
class Chain {
 public:
  explicit Chain(Printer& p) : p_(p) {}

  // Closes, innermost first, the open elements beyond the longest common
  // beginning of the open chain and parents.
  Error Trim(std::span<const std::string_view> parents) {
    std::size_t keep = 0;
    while (keep < parents.size() && keep < open_.size() && parents[keep] == open_[keep]) ++keep;
    while (open_.size() > keep) {
      if (Error err = p_.End(Name{{}, open_.back()})) return err;
      open_.pop_back();
    }
    return {};
  }

  // Opens the parents that are not open yet, outermost first. Call after Trim(parents).
  Error Open(std::span<const std::string_view> parents) {
    for (std::size_t i = open_.size(); i < parents.size(); ++i) {
      if (Error err = p_.Start(Name{{}, parents[i]}, {})) return err;
      open_.push_back(parents[i]);
    }
    return {};
  }

 private:
  Printer& p_;
  std::vector<std::string_view> open_;
};

class Encoder {
 public:
  explicit Encoder(const EncodeOptions& o) : o_(o), p_(o.prefix, o.indent) {}

  // Writes one value as an element (a list as one element per entry).
  // f is the field being written, absent at the top.
  Error Value(const TypeInfo& t, const void* v, const FieldDesc* f, const Name* root) {
    if (f && f->Has(kOmitEmpty) && IsEmpty(t, v)) return {};
    if (t.kind == Kind::kList && !IsBytes(t)) {
      for (std::size_t i = 0, n = t.size(v); i < n; ++i) {
        if (Error err = Value(t.elem(), t.at(v, i), f, root)) return err;
      }
      return {};
    }
    const Description* d = nullptr;
    if (t.kind == Kind::kRecord) {
      Result<const Description*> described = Describe(t, o_.mode);
      if (!described.ok()) return described.error();
      d = *described;
    }
    Result<Name> name = ElementName(t, d, f, root);
    if (!name.ok()) return name.error();
    std::vector<Attr> attrs;
    if (d) {
      if (Error err = Attributes(*d, v, attrs)) return err;
    }
    if (Error err = p_.Start(*name, attrs)) return err;
    if (d) {
      if (Error err = Fields(t, *d, v)) return err;
    } else if (const std::optional<std::string_view> raw = RawText(t, v)) {
      p_.Text(*raw);
    } else {
      std::string text;
      if (Error err = AppendText(t, v, text)) return err;
      p_.Text(text);
    }
    return p_.End(*name);
  }

  std::string Take() { return p_.Take(); }

 private:
  // In order of precedence: the given root name, the record's own name, the
  // field's name, the name of the value's type.
  static Result<Name> ElementName(const TypeInfo& t, const Description* d, const FieldDesc* f, const Name* root) {
    if (root) return *root;
    if (d && d->xmlname && !d->xmlname->local.empty()) return *d->xmlname;
    if (f) return f->name;
    if (t.declared.empty()) return ErrUnsupportedType(t.full_name());
    return Name{{}, t.declared};
  }

  Error Attributes(const Description& d, const void* v, std::vector<Attr>& attrs) {
    for (const FieldDesc& f : d.fields) {
      if (!f.Has(kAttr)) continue;
      const void* fv = f.Value(v);
      if (f.Has(kOmitEmpty) && IsEmpty(*f.type, fv)) continue;
      if (Error err = Attribute(*f.type, fv, f.name, attrs)) return err;
    }
    return {};
  }

  // A list gives one attribute per entry.
  Error Attribute(const TypeInfo& t, const void* v, const Name& name, std::vector<Attr>& attrs) {
    if (t.kind == Kind::kList && !IsBytes(t)) {
      for (std::size_t i = 0, n = t.size(v); i < n; ++i) {
        if (Error err = Attribute(t.elem(), t.at(v, i), name, attrs)) return err;
      }
      return {};
    }
    Attr a{name, {}};
    if (Error err = AppendText(t, v, a.value)) return err;
    attrs.push_back(std::move(a));
    return {};
  }

  Error Fields(const TypeInfo& t, const Description& d, const void* v) {
    Chain chain(p_);
    for (const FieldDesc& f : d.fields) {
      const void* fv = f.Value(v);
      switch (f.FieldMode()) {
        case kAttr:
          continue;  // written into the start tag
        case kCharData:
        case kCData: {
          if (Error err = chain.Trim({})) return err;
          std::string text;
          if (Error err = AppendText(*f.type, fv, text)) return err;
          f.FieldMode() == kCData ? p_.CData(text) : p_.Text(text);
          continue;
        }
        case kComment: {
          if (Error err = chain.Trim({})) return err;
          const std::optional<std::string_view> text = RawText(*f.type, fv);
          if (!text) return ErrCommentType(t.full_name());
          if (Error err = p_.Comment(*text)) return err;
          continue;
        }
        case kInnerXML: {
          const std::optional<std::string_view> text = RawText(*f.type, fv);
          if (!text) return ErrUnsupportedType(f.type->full_name());
          p_.Raw(*text);
          continue;
        }
        default:
          break;
      }
      // An empty "omitempty" element is passed over before its chain is
      // looked at, so it leaves no parent elements behind.
      if (f.Has(kOmitEmpty) && IsEmpty(*f.type, fv)) continue;
      if (Error err = chain.Trim(f.parents)) return err;
      if (Error err = chain.Open(f.parents)) return err;
      if (Error err = Value(*f.type, fv, &f, nullptr)) return err;
    }
    return chain.Trim({});
  }

  Error AppendText(const TypeInfo& t, const void* v, std::string& out) {
    switch (t.kind) {
      case Kind::kBool: out += *static_cast<const bool*>(v) ? "true" : "false"; return {};
      case Kind::kInt: AppendInt(out, t.to_int(v)); return {};
      case Kind::kUint: AppendUint(out, t.to_uint(v)); return {};
      case Kind::kFloat: AppendFloat(out, t.to_float(v), t.bits); return {};
      case Kind::kTime: return AppendTime(*static_cast<const models::VeskTime*>(v), out);
      default: break;
    }
    const std::optional<std::string_view> raw = RawText(t, v);
    if (!raw) return ErrUnsupportedType(t.full_name());
    out += *raw;
    return {};
  }

  Error AppendTime(const models::VeskTime& time, std::string& out) {
    if (o_.mode == Mode::kPrefixed) return time.AppendRFC3339Nano(out);
    if (o_.mode == Mode::kPlain) *o_.notices << "Marshaller of time\n";
    out += time.String();
    return {};
  }

  const EncodeOptions& o_;
  Printer p_;
};

}  // namespace

Result<std::string> Encode(const TypeInfo& t, const void* v, const EncodeOptions& options) {
  Encoder e(options);
  if (Error err = e.Value(t, v, nullptr, options.root)) return err;
  return e.Take();
}

}  // namespace vesk::nxml::detail
