#include "xml/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <type_traits>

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

struct CloseIconv {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

Result<std::string_view> Convert(std::string_view text, std::string_view encoding, std::string& storage) {
  const std::string name(encoding);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Error::New("xml: the body's encoding \"" + name + "\" is not supported");
  }
  const std::unique_ptr<std::remove_pointer_t<iconv_t>, CloseIconv> owned(cd);
  // Room for text of mostly two-byte characters (Cyrillic from a one-byte
  // encoding); it grows when the conversion needs more.
  storage.assign(text.size() + text.size() / 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());  // iconv does not write its input
  size_t in_left = text.size();
  size_t used = 0;
  while (in_left > 0) {
    char* out = storage.data() + used;
    size_t out_left = storage.size() - used;
    const size_t r = iconv(cd, &in, &in_left, &out, &out_left);
    used = storage.size() - out_left;
    if (r != static_cast<size_t>(-1)) break;
    const size_t at = text.size() - in_left;
    if (errno == E2BIG) {
      storage.resize(storage.size() + in_left * 4 + 16);
    } else if (errno == EINVAL) {
      return Error::New("xml: the body ends inside a " + name + " character at byte " + std::to_string(at));
    } else {
      return Error::New("xml: byte " + std::to_string(at) + " of the body is not " + name + " text");
    }
  }
  storage.resize(used);
  return std::string_view(storage);
}

}  // namespace

Result<std::string_view> AsUTF8(std::string_view body, std::string& storage) {
  const Marked marked = ByteOrder(body);
  if (!marked.encoding.empty()) return Convert(body.substr(marked.skip), marked.encoding, storage);
  if (marked.skip > 0) return body;  // UTF-8 by its mark, whatever a declaration says
  Result<std::string_view> declared = DeclaredEncoding(body);
  if (!declared.ok()) return declared.error();
  if (declared->empty() || IsUTF8Name(*declared)) return body;
  return Convert(body, *declared, storage);
}

}  // namespace vesk::xml
