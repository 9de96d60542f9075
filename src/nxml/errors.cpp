/*
 * Builds the writer's error texts by joining fixed wording with the given names. Annotations and
 * other quoted values pass through Quote, which walks the text one UTF-8 rune at a time and picks
 * for each rune either an escape or its raw bytes. Join only appends its parts and adds no
 * separators, so the spacing of each message lives in its literal pieces.
 */
#include "nxml/errors.h"

#include <cstdio>

#include "nxml/utf8.h"

namespace vesk::nxml::detail {
namespace {

// Writes a backslash, the kind letter and the value as lowercase hex zero-padded to `digits`. The
// longest form, \U with eight digits, is ten characters plus the terminator, which fits in buf.
void AppendHexEscape(std::string& out, char kind, unsigned value, int digits) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "\\%c%0*x", kind, digits, value);
  out += buf;
}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

}  // namespace

std::string Quote(std::string_view text, bool ascii) {
  std::string out = "\"";
  while (!text.empty()) {
    // The rune's raw bytes are kept before advancing, so a printable character is copied exactly
    // as it was encoded.
    const Rune r = DecodeRune(text);
    const std::string_view raw = text.substr(0, r.width);
    text.remove_prefix(r.width);
    // For an invalid sequence only its first byte is shown, as \xNN; the loop still advances by
    // r.width.
    if (!r.valid) {
      AppendHexEscape(out, 'x', static_cast<unsigned char>(raw[0]), 2);
      continue;
    }
    switch (r.value) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    // C0 controls without a named escape, and DEL, become \xNN; for example ESC (0x1B) becomes
    // \x1b.
    if (r.value < 0x20 || r.value == 0x7F) {
      AppendHexEscape(out, 'x', static_cast<unsigned>(r.value), 2);
    } else if (ascii && r.value >= 0x10000) {
      AppendHexEscape(out, 'U', static_cast<unsigned>(r.value), 8);
    } else if ((ascii && r.value >= 0x80) || (r.value >= 0x80 && r.value < 0xA0)) {
      AppendHexEscape(out, 'u', static_cast<unsigned>(r.value), 4);
    } else {
      out.append(raw);
    }
  }
  return out + "\"";
}

Error ErrInvalidTag(std::string_view field, std::string_view type, std::string_view tag) {
  // The tag is quoted, so control characters or invalid bytes in an annotation show up as escapes.
  return Error::New(Join({"xml: invalid tag in field ", field, " of type ", type, ": ", Quote(tag)}));
}

Error ErrNamespaceWithoutName(std::string_view field, std::string_view type, std::string_view tag) {
  return Error::New(Join({"xml: namespace without name in field ", field, " of type ", type, ": ", Quote(tag)}));
}

Error ErrTrailingChain(std::string_view field, std::string_view type) {
  return Error::New(Join({"xml: trailing '>' in field ", field, " of type ", type}));
}

Error ErrChainWithFlag(std::string_view name_part, std::string_view flags) {
  // name_part and flags are inserted as given, without quotes.
  return Error::New(Join({"xml: ", name_part, " chain not valid with ", flags, " flag"}));
}

Error ErrXMLNameConflict(std::string_view name, std::string_view owner, std::string_view field,
                         std::string_view type_name, std::string_view type) {
  // The two names are quoted; owner, field and type are joined as given, which yields owner.field
  // and type.XMLName.
  return Error::New(Join({"xml: name ", Quote(name), " in tag of ", owner, ".", field, " conflicts with name ",
                          Quote(type_name), " in ", type, ".XMLName"}));
}

Error ErrFieldConflict(std::string_view type, std::string_view field1, std::string_view tag1,
                       std::string_view field2, std::string_view tag2) {
  // Both field names and both tags are quoted; the type leads the message without the "xml: "
  // prefix the other texts carry.
  return Error::New(Join({type, " field ", Quote(field1), " with tag ", Quote(tag1), " conflicts with field ",
                          Quote(field2), " with tag ", Quote(tag2)}));
}

Error ErrUnsupportedType(std::string_view type) { return Error::New(Join({"xml: unsupported type: ", type})); }

Error ErrCommentDashes() { return Error::New("xml: comments must not contain \"--\""); }

Error ErrCommentType(std::string_view type) {
  return Error::New(Join({"xml: bad type for comment field of ", type}));
}

Error ErrStartWithoutName() { return Error::New("xml: start tag with no name"); }

Error ErrEndWithoutName() { return Error::New("xml: end tag with no name"); }

Error ErrEndMismatch(std::string_view end, std::string_view start) {
  // Local names only. The namespace variant below is used when these names match but the
  // namespaces differ.
  return Error::New(Join({"xml: end tag </", end, "> does not match start tag <", start, ">"}));
}

Error ErrEndMismatchNamespace(std::string_view end, std::string_view end_ns, std::string_view start,
                              std::string_view start_ns) {
  return Error::New(Join({"xml: end tag </", end, "> in namespace ", end_ns, " does not match start tag <", start,
                          "> in namespace ", start_ns}));
}

Error ErrEndWithoutStart(std::string_view end) {
  return Error::New(Join({"xml: end tag </", end, "> without start tag"}));
}

}  // namespace vesk::nxml::detail
