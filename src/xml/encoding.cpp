#include "xml/encoding.h"

#include "xml/convert.h"

namespace vesk::xml {
namespace {

// An encoding name as XML spells it: [A-Za-z][A-Za-z0-9._-]*. Longer names
// than this are not names of any encoding.
constexpr size_t kLongestName = 40;

bool NameChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

bool IsUTF8Name(std::string_view name) {
  constexpr std::string_view kUTF8 = "utf-8";
  if (name.size() != kUTF8.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUTF8[i]) return false;
  }
  return true;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding the XML declaration at the body's start names: empty when
// there is no declaration or it names none; an error when it is malformed.
Result<std::string_view> DeclaredEncoding(std::string_view body) {
  constexpr std::string_view kOpen = "<?xml";
  if (body.substr(0, kOpen.size()) != kOpen || body.size() == kOpen.size() || !Space(body[kOpen.size()])) {
    return std::string_view{};
  }
  const size_t close = body.find("?>");
  if (close == std::string_view::npos) return std::string_view{};  // the parse refuses it
  const std::string_view decl = body.substr(kOpen.size(), close - kOpen.size());
  constexpr std::string_view kKey = "encoding";
  size_t at = decl.find(kKey);
  if (at == std::string_view::npos) return std::string_view{};
  at += kKey.size();
  while (at < decl.size() && Space(decl[at])) ++at;
  if (at < decl.size() && decl[at] == '=') ++at;
  while (at < decl.size() && Space(decl[at])) ++at;
  const char quote = at < decl.size() ? decl[at] : '\0';
  const size_t end = quote == '"' || quote == '\'' ? decl.find(quote, at + 1) : std::string_view::npos;
  if (end == std::string_view::npos) return Error::New("xml: malformed encoding in the XML declaration");
  const std::string_view name = decl.substr(at + 1, end - at - 1);
  bool ok = !name.empty() && name.size() <= kLongestName;
  for (size_t i = 0; ok && i < name.size(); ++i) ok = NameChar(name[i], i == 0);
  if (!ok) return Error::New("xml: malformed encoding in the XML declaration");
  return name;
}

struct Marked {
  std::string_view encoding;  // empty: UTF-8
  size_t skip = 0;            // bytes of the mark
};

// Byte order marks, and the two starts of a UTF-16 declaration without one.
Marked ByteOrder(std::string_view b) {
  auto starts = [&](std::string_view mark) { return b.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return {{}, 3};
  if (starts("\x00\x00\xFE\xFF"sv)) return {"UTF-32BE", 4};
  if (starts("\xFF\xFE\x00\x00"sv)) return {"UTF-32LE", 4};
  if (starts("\xFE\xFF"sv)) return {"UTF-16BE", 2};
  if (starts("\xFF\xFE"sv)) return {"UTF-16LE", 2};
  if (starts("<\x00?\x00"sv)) return {"UTF-16LE", 0};
  if (starts("\x00<\x00?"sv)) return {"UTF-16BE", 0};
  return {};
}

}  // namespace

Result<std::string_view> AsUTF8(std::string_view body, std::string& storage) {
  const Marked marked = ByteOrder(body);
  if (!marked.encoding.empty()) return detail::Convert(body.substr(marked.skip), marked.encoding, storage);
  if (marked.skip > 0) return body;  // UTF-8 by its mark, whatever a declaration says
  Result<std::string_view> declared = DeclaredEncoding(body);
  if (!declared.ok()) return declared.error();
  if (declared->empty() || IsUTF8Name(*declared)) return body;
  return detail::Convert(body, *declared, storage);
}

}  // namespace vesk::xml
