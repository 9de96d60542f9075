/*
 * Converts text to UTF-8 on Windows without iconv. UTF-16 and UTF-32 names, in any case, go to
 * Unicode, which decodes units and surrogate pairs by hand and encodes with AppendUTF8. Other
 * names are looked up, lower-cased, in a fixed table of one-byte code pages and converted through
 * UTF-16 with MultiByteToWideChar and WideCharToMultiByte. Each path writes into storage and
 * returns a view of it.
 */
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <utility>

#include "xml/convert.h"

namespace vesk::xml::detail {
namespace {

// The cast to unsigned char keeps tolower's argument in range for bytes above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Kept as a name so that Convert can add its own check for bytes above 127 on this page.
constexpr UINT kASCII = 20127;

// Encoding names as iconv knows them, for the code pages Windows converts.
UINT CodePage(const std::string& name) {
  // The match is exact, so callers pass the name already lower-cased. A name not in the table
  // gives 0.
  static const std::pair<const char*, UINT> kPages[] = {
      {"windows-1251", 1251}, {"cp1251", 1251},    {"windows-1252", 1252}, {"cp1252", 1252},
      {"windows-1250", 1250}, {"koi8-r", 20866},   {"koi8-u", 21866},      {"cp866", 866},
      {"ibm866", 866},        {"iso-8859-1", 28591}, {"latin1", 28591},    {"iso-8859-5", 28595},
      {"us-ascii", kASCII},   {"ascii", kASCII},
  };
  for (const auto& [n, page] : kPages) {
    if (name == n) return page;
  }
  return 0;
}

// Encodes one code point in one to four bytes, chosen by its range. For example, 0x416 is below
// 0x800, so it becomes 0xC0|(0x416>>6) = 0xD0 followed by 0x80|0x16 = 0x96.
void AppendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 and UTF-32 in either byte order, which Windows' code pages do not
// convert for a program.
Result<std::string_view> Unicode(std::string_view text, const std::string& name, int unit, bool big,
                                 std::string& storage) {
  storage.clear();
  // Reads one unit of unit bytes at i, taking the bytes high-first when big and low-first
  // otherwise. For example, the bytes 0x3D 0xD8 read as UTF-16LE give 0xD83D.
  auto at = [&](size_t i) {
    uint32_t v = 0;
    for (int k = 0; k < unit; ++k) {
      const auto b = static_cast<uint8_t>(text[i + static_cast<size_t>(big ? k : unit - 1 - k)]);
      v = (v << 8) | b;
    }
    return v;
  };
  size_t i = 0;
  const size_t step = static_cast<size_t>(unit);
  while (i < text.size()) {
    // A final unit cut short fails and names its starting byte.
    if (text.size() - i < step) {
      return Error::New("xml: the body ends inside a " + name + " character at byte " + std::to_string(i));
    }
    uint32_t cp = at(i);
    size_t used = step;
    // A high surrogate needs a whole low surrogate right after it.
    if (unit == 2 && cp >= 0xD800 && cp < 0xDC00) {
      if (text.size() - i < 2 * step) {
        return Error::New("xml: the body ends inside a " + name + " character at byte " + std::to_string(i));
      }
      const uint32_t low = at(i + step);
      if (low < 0xDC00 || low >= 0xE000) {
        return Error::New("xml: byte " + std::to_string(i) + " of the body is not " + name + " text");
      }
      // For example, 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      used = 2 * step;
    } else if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
      return Error::New("xml: byte " + std::to_string(i) + " of the body is not " + name + " text");
    }
    AppendUTF8(storage, cp);
    i += used;
  }
  return std::string_view(storage);
}

}  // namespace

Result<std::string_view> Convert(std::string_view text, std::string_view encoding, std::string& storage) {
  const std::string name(encoding);
  const std::string lower = Lower(encoding);
  // Names are matched without regard to case, while error texts keep the name as it was written.
  if (lower == "utf-16le" || lower == "utf-16be") return Unicode(text, name, 2, lower == "utf-16be", storage);
  if (lower == "utf-32le" || lower == "utf-32be") return Unicode(text, name, 4, lower == "utf-32be", storage);
  const UINT page = CodePage(lower);
  if (page == 0) return Error::New("xml: the body's encoding \"" + name + "\" is not supported");
  storage.clear();
  // Empty text returns here. Otherwise MultiByteToWideChar would convert nothing, and its 0 would
  // be taken as a failure below.
  if (text.empty()) return std::string_view(storage);
  if (page == kASCII) {
    // Windows maps bytes above 127 of its ASCII code page without an error.
    for (size_t i = 0; i < text.size(); ++i) {
      if (static_cast<unsigned char>(text[i]) > 127) {
        return Error::New("xml: byte " + std::to_string(i) + " of the body is not " + name + " text");
      }
    }
  }
  // One-byte code pages: every byte is a character, so a byte Windows cannot
  // map is found by converting byte by byte.
  std::wstring wide(text.size(), L'\0');
  // One wide unit per byte is room enough, since each page in the table is a one-byte page.
  const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                    wide.data(), static_cast<int>(wide.size()));
  if (n <= 0) {
    // Converts byte by byte to find the first byte that fails alone, so the error can name its
    // offset. When none fails alone, the error names no byte.
    for (size_t i = 0; i < text.size(); ++i) {
      wchar_t w;
      if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text.data() + i, 1, &w, 1) != 1) {
        return Error::New("xml: byte " + std::to_string(i) + " of the body is not " + name + " text");
      }
    }
    return Error::New("xml: the body is not " + name + " text");
  }
  // The first call only measures the UTF-8 size; the second writes that many bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  storage.assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, storage.data(), bytes, nullptr, nullptr);
  return std::string_view(storage);
}

}  // namespace vesk::xml::detail
