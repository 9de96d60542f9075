/*
 * Converts text to UTF-8 with iconv on POSIX. One converter is opened per call and closed by its
 * owning pointer on every return. The output is written into storage, which grows while iconv
 * reports it full. The answer is a view into storage, so it is valid only while storage is left
 * unchanged.
 */
#include <iconv.h>

#include <cerrno>
#include <memory>
#include <type_traits>

#include "xml/convert.h"

namespace vesk::xml::detail {
namespace {

struct CloseIconv {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};

}  // namespace

Result<std::string_view> Convert(std::string_view text, std::string_view encoding, std::string& storage) {
  const std::string name(encoding);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open reports failure by returning (iconv_t)-1.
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
    // used is recomputed after each call, so output written before an E2BIG stays counted when
    // storage grows.
    used = storage.size() - out_left;
    if (r != static_cast<size_t>(-1)) break;
    // The offset in text of the first byte not yet converted.
    const size_t at = text.size() - in_left;
    if (errno == E2BIG) {
      // Grows by four bytes per unconverted input byte plus 16; for example, 10 bytes left add 56.
      // The loop then resumes where iconv stopped.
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

}  // namespace vesk::xml::detail
