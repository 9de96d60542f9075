/*
 * Turns the command line into the settings in Params. ParseFlags starts every option at its
 * default, lets Parse overwrite the ones given, fills absent secrets through FillSecrets and
 * writes the printout. It then checks the required options and the endpoint before copying the
 * values into Params. Every message goes to `err`, and a returned status tells the caller to stop.
 * SecretAmongOptions reuses Parse alone to find a secret given as an option.
 */
#include "config/flags.h"

#include <algorithm>
#include <array>

#include "config/deployment.h"

namespace vesk::config {
namespace {

struct Option {
  const char* name;
  const char* default_value;
  const char* usage;
  // Empty from Declare; ParseFlags first sets it to the default, SecretAmongOptions does not.
  std::string value;
};

using Options = std::array<Option, 9>;

Options Declare() {
  return Options{{
      {"admin", "", "local server admin key", ""},
      {"apikey", "", "Vetis.API key", ""},
      {"issuerid", "", "Issuer id or Business Entity GUID", ""},
      {"authlogin", "", "basic auth login", ""},
      {"password", "", "basic auth password", ""},
      {"login", "", "user login", ""},
      {"port", "8888", "local server port", ""},
      {"endpoint", "production", "Vetis API endpoint, production or test", ""},
      {"loglevel", "info", "Log level: trace, debug, info, warn, error", ""},
  }};
}

Option* Find(Options& opts, std::string_view name) {
  for (Option& o : opts) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// Only called with names declared above, since an unknown one would dereference the null from
// Find.
const std::string& Value(Options& opts, std::string_view name) { return Find(opts, name)->value; }

// Options sorted by name, each with its usage text and default.
std::string Usage() {
  Options opts = Declare();
  // A fresh copy is sorted, so the listing is alphabetical whatever the order in Declare.
  std::sort(opts.begin(), opts.end(), [](const Option& a, const Option& b) { return std::string_view(a.name) < b.name; });
  std::string out = "Usage of vesk-gateway:\n";
  for (const Option& o : opts) {
    out += "  -";
    out += o.name;
    out += " string\n    \t";
    out += o.usage;
    if (*o.default_value != '\0') {
      out += " (default \"";
      out += o.default_value;
      out += "\")";
    }
    out += '\n';
  }
  return out;
}

// One of: "-name value", "-name=value", and the same with "--". Parsing stops
// at the first argument that is not an option, or after "--".
std::optional<int> Parse(const std::vector<std::string>& args, Options& opts, std::string& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // A lone "-" or any argument not starting with '-' ends the options, and the arguments after
    // it are not read.
    if (a.size() < 2 || a[0] != '-') break;
    size_t dashes = a[1] == '-' ? 2 : 1;
    if (dashes == 2 && a.size() == 2) break;
    std::string_view body = a.substr(dashes);
    // "---x", "-=x" and "--=x" are syntax errors, reported with the usage and status 2.
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      err += "bad flag syntax: " + std::string(a) + "\n" + Usage();
      return 2;
    }
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    // "-h=x" counts as help too, since only the part before '=' is compared.
    if (name == "h" || name == "help") {
      err += Usage();
      return 0;
    }
    Option* o = Find(opts, name);
    if (o == nullptr) {
      err += "flag provided but not defined: -" + std::string(name) + "\n" + Usage();
      return 2;
    }
    // Given with '=', the value may be empty ("-port="). Otherwise the next argument is taken
    // whatever it looks like, so "-port -admin" sets port to "-admin".
    if (eq != std::string_view::npos) {
      o->value = std::string(body.substr(eq + 1));
    } else if (i + 1 < args.size()) {
      o->value = args[++i];
    } else {
      err += "flag needs an argument: -" + std::string(name) + "\n" + Usage();
      return 2;
    }
  }
  return std::nullopt;
}

// Any non-empty secret prints as the same eight stars, so neither its text nor its length shows;
// an empty one prints blank.
std::string Masked(const std::string& v) { return v.empty() ? "" : "********"; }

void Printout(Options& o, std::string& err) {
  auto line = [&](const char* label, const std::string& v) { err += std::string(label) + v + "\n"; };
  line("admin key:      ", Masked(Value(o, "admin")));
  line("Vetis API key:  ", Masked(Value(o, "apikey")));
  line("Issuer ID:      ", Value(o, "issuerid"));
  line("Auth login:     ", Value(o, "authlogin"));
  line("Auth password:  ", Masked(Value(o, "password")));
  line("User login:     ", Value(o, "login"));
  line("Server port:    ", Value(o, "port"));
  line("API endpoint:   ", Value(o, "endpoint"));
  line("Loglevel:       ", Value(o, "loglevel"));
}

log::Level LevelOf(const std::string& name) {
  if (name == "trace") return log::Level::kTrace;
  if (name == "debug") return log::Level::kDebug;
  if (name == "warning") return log::Level::kWarning;
  if (name == "error") return log::Level::kError;
  return log::Level::kInfo;  // "info", "warn" and anything else
}

// On Windows another user cannot read a process's command line.
#ifdef _WIN32
constexpr bool kCommandLineIsPublic = false;
#else
constexpr bool kCommandLineIsPublic = true;
#endif

// Fills each secret not given as an option from its other sources, and warns
// of each that was given as one. A credential file that cannot be read stops
// start-up.
std::optional<int> FillSecrets(Options& opts, std::string& err, std::string& warnings) {
  // Walks kSecretSources in order. A value from the command line wins over any other source, and
  // the first source that fails stops start-up with status 1.
  for (const SecretSource& source : kSecretSources) {
    std::string& value = Find(opts, source.option)->value;
    if (!value.empty()) {
      if (kCommandLineIsPublic) {
        warnings += "warning: " + std::string(source.what) + " is given on the command line, where other local " +
                    "users can read it; give it in " + std::string(source.variable) + " or the " +
                    std::string(source.credential) + " credential instead\n";
      }
      continue;
    }
    Result<std::string> outside = SecretOutsideCommandLine(source);
    if (!outside.ok()) {
      err += outside.error().Text() + "\n";
      return 1;
    }
    value = std::move(outside).value();
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> ParseFlags(const std::vector<std::string>& args, Params& p, std::string& err) {
  Options opts = Declare();
  // Defaults are set before parsing, so an option not given keeps its default, and one given twice
  // keeps the last value.
  for (Option& o : opts) o.value = o.default_value;
  if (std::optional<int> stop = Parse(args, opts, err)) return stop;
  std::string warnings;
  if (std::optional<int> stop = FillSecrets(opts, err, warnings)) return stop;
  // The printout is written before the checks below, so it shows even when they stop start-up.
  Printout(opts, err);
  // The issuer id is not among these and may stay empty.
  for (const char* required : {"admin", "apikey", "authlogin", "password", "login"}) {
    if (Value(opts, required).empty()) {
      err += "Указаны не все необходимые параметры!\n" + Usage();
      return 1;
    }
  }
  const std::string& endpoint = Value(opts, "endpoint");
  if (endpoint != "test" && endpoint != "production") {
    err += Usage();
    return 1;
  }
  p.AdminKey = Value(opts, "admin");
  p.ApiKey = Value(opts, "apikey");
  p.IssuerID = Value(opts, "issuerid");
  p.AuthLogin = Value(opts, "authlogin");
  p.AuthPassword = Value(opts, "password");
  p.UserLogin = Value(opts, "login");
  p.Port = Value(opts, "port");
  p.EndPoint = endpoint;
  log::SetLevel(LevelOf(Value(opts, "loglevel")));
  // Read back from the logger, so Params holds the level actually set: "warn" or an unknown name
  // gives info.
  p.LogLevel = log::GetLevel();
  // Assigning through the ServiceURLs base replaces only the twelve addresses; Settings() already
  // holds the production ones.
  if (p.EndPoint == "test") static_cast<ServiceURLs&>(p) = ServiceURLs::On(CurrentDeployment().test);
  err += warnings;  // only when start-up goes on
  return std::nullopt;
}

std::optional<SecretSource> SecretAmongOptions(const std::vector<std::string>& args) {
  Options opts = Declare();
  std::string ignored;  // ParseFlags reports a malformed command line
  (void)Parse(args, opts, ignored);
  for (const SecretSource& source : kSecretSources) {
    if (!Value(opts, source.option).empty()) return source;
  }
  return std::nullopt;
}

}  // namespace vesk::config
