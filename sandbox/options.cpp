/*
 * Turns the command-line words into Options: ParseOptions splits each word into a name and a
 * value, Apply checks the value and stores it in its field, and Usage builds the help text,
 * listing each catalog's key and default size from the catalog table. The first bad word ends
 * parsing with an Error naming the option.
 */
#include "sandbox/options.h"

#include <charconv>
#include <limits>

namespace vesk::sandbox {
namespace {

// Accepts only a whole decimal text: from_chars stops at the first non-digit and the end check
// rejects the rest, so "80x" fails, as does a value out of N's range or above largest, e.g.
// "65536" for a port.
template <class N>
std::optional<N> Number(std::string_view text, N largest) {
  N v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v > largest) return std::nullopt;
  return v;
}

Error Bad(std::string_view option, std::string_view value, std::string_view what) {
  return Error::New("--" + std::string(option) + " " + std::string(value) + ": " + std::string(what));
}

// "catalog=N" for --size.
Error ReadSize(std::string_view value, Options& o) {
  // For "<catalog>=12" the text before '=' picks the catalog and the rest is the count; without
  // '=' the whole text is looked up as a key, so the npos test is what rejects it.
  const auto eq = value.find('=');
  const std::optional<Catalog> c = CatalogByKey(value.substr(0, eq));
  if (eq == std::string_view::npos || !c) return Bad("size", value, "expected <catalog>=<records>");
  const std::optional<uint64_t> n = Number<uint64_t>(value.substr(eq + 1), kMaxCatalogSize);
  if (!n) return Bad("size", value, "the size is a number from 0 to " + std::to_string(kMaxCatalogSize));
  o.sizes[Slot(*c)] = *n;
  return Error();
}

// A repeated option overwrites the earlier value, so the last one given wins; an empty Error means
// the value was taken.
Error Apply(std::string_view name, std::string_view value, Options& o) {
  if (name == "dir") {
    o.dir = value;
  } else if (name == "port" || name == "control-port") {
    const std::optional<uint16_t> port = Number<uint16_t>(value, std::numeric_limits<uint16_t>::max());
    if (!port) return Bad(name, value, "not a port number");
    (name == "port" ? o.port : o.control_port) = *port;
  } else if (name == "login") {
    o.login = value;
  } else if (name == "password") {
    o.password = value;
  } else if (name == "api-key") {
    o.api_key = value;
  } else if (name == "seed") {
    const std::optional<uint64_t> seed = Number<uint64_t>(value, std::numeric_limits<uint64_t>::max());
    if (!seed) return Bad(name, value, "not a number");
    o.seed = *seed;
  } else if (name == "size") {
    return ReadSize(value, o);
  } else {
    return Error::New("unknown option --" + std::string(name));
  }
  return Error();
}

}  // namespace

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.starts_with('-')) return Error::New("unexpected argument " + args[i]);
    // "-port", "--port" and either with "=" name the same option; help only sets a flag and
    // parsing goes on, so a bad later option still fails.
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    if (arg == "help" || arg == "h") {
      o.help = true;
      continue;
    }
    const auto eq = arg.find('=');
    std::string_view name = arg.substr(0, eq), value;
    if (eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Error::New("option --" + std::string(name) + " needs a value");
    }
    if (Error err = Apply(name, value, o)) return err;
  }
  return o;
}

std::string Usage() {
  std::string u =
      "usage: vesk-sandbox [options]\n"
      "  --dir DIR            state directory: the CA (ca.pem) and server certificate (default .vesk-sandbox)\n"
      "  --port N             HTTPS port on 127.0.0.1, 0 picks a free one (default 8002)\n"
      "  --control-port N     control interface port (plain HTTP) on 127.0.0.1, 0 picks a free one (default 8003)\n"
      "  --login L            basic-auth login the service expects (default sandbox)\n"
      "  --password P         basic-auth password the service expects (default sandbox)\n"
      "  --api-key K          API key application requests must carry (default sandbox-api-key)\n"
      "  --seed N             seed of the generated data (default 1)\n"
      "  --size CATALOG=N     records in a catalog, 0 to ";
  u += std::to_string(kMaxCatalogSize);
  u += "; catalogs and defaults:";
  for (Catalog c : kCatalogs) {
    u.append(" ").append(Info(c).key).append("=").append(std::to_string(Info(c).default_size));
  }
  u += "\n";
  return u;
}

}  // namespace vesk::sandbox
