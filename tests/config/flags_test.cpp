/*
 * Checks ParseFlags, which fills a Params and writes its printout, usage and warnings into a
 * string. It returns an optional exit status: empty means run, 0 follows -h, 1 a missing or wrong
 * value, and 2 a syntax error. The printout shows each setting with secrets masked. Secrets are
 * taken from the option, then from a VESK_ variable, then from a file in CREDENTIALS_DIRECTORY. A
 * secret typed on the command line draws a warning.
 */
#include "config/flags.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/deployment.h"
#include "config/env.h"
#include "config/secrets.h"

namespace vesk::config {
namespace {

// The five options without which ParseFlags refuses. With appends a case's extra options after
// them.
const std::vector<std::string> kRequired = {"-admin", "a", "-apikey", "k", "-authlogin", "l", "-password", "p",
                                            "-login", "u"};

std::vector<std::string> With(std::vector<std::string> extra) {
  std::vector<std::string> args = kRequired;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

struct Parsed {
  std::optional<int> stop;
  std::string err;
  Params params;
};

// Runs ParseFlags on a fresh Params, keeping the status, the written text and the params together
// for the checks.
std::unique_ptr<Parsed> Parse(const std::vector<std::string>& args) {
  auto p = std::make_unique<Parsed>();
  p->stop = ParseFlags(args, p->params, p->err);
  return p;
}

// With no options, the printout lists empty values and the defaults: port 8888, production and
// info. Then come the refusal and usage. Cutting at the refusal's first word isolates the
// printout.
TEST(ParseFlags, NoOptionsPrintsDefaultsThenRefuses) {
  auto p = Parse({});
  EXPECT_EQ(p->stop, 1);
  EXPECT_EQ(p->err.substr(0, p->err.find("Указаны")),
            "admin key:      \n"
            "Vetis API key:  \n"
            "Issuer ID:      \n"
            "Auth login:     \n"
            "Auth password:  \n"
            "User login:     \n"
            "Server port:    8888\n"
            "API endpoint:   production\n"
            "Loglevel:       info\n");
  EXPECT_NE(p->err.find("Указаны не все необходимые параметры!\nUsage of vesk-gateway:\n"), std::string::npos);
  EXPECT_NE(p->err.find("  -endpoint string\n    \tVetis API endpoint, production or test (default \"production\")\n"),
            std::string::npos);
  EXPECT_NE(p->err.find("  -admin string\n    \tlocal server admin key\n"), std::string::npos);
}

// Secrets print as eight asterisks, so the admin value never appears quoted. The port falls back
// to 8888.
TEST(ParseFlags, SecretsAreMaskedInThePrintout) {
  auto p = Parse(With({"-issuerid", "G1"}));
  EXPECT_FALSE(p->stop.has_value());
  EXPECT_NE(p->err.find("admin key:      ********\n"), std::string::npos);
  EXPECT_NE(p->err.find("Vetis API key:  ********\n"), std::string::npos);
  EXPECT_NE(p->err.find("Auth password:  ********\n"), std::string::npos);
  EXPECT_NE(p->err.find("Auth login:     l\n"), std::string::npos);
  EXPECT_NE(p->err.find("Issuer ID:      G1\n"), std::string::npos);
  EXPECT_EQ(p->err.find("\"a\""), std::string::npos);
  EXPECT_EQ(p->params.AdminKey, "a");
  EXPECT_EQ(p->params.AuthPassword, "p");
  EXPECT_EQ(p->params.IssuerID, "G1");
  EXPECT_EQ(p->params.Port, "8888");
}

// Options take one or two dashes and an =value or a separate value; only the first = splits,
// giving x=y. Parsing stops at "rest", so the later -port 1 is ignored.
TEST(ParseFlags, OptionSyntaxes) {
  auto p = Parse({"--admin=x=y", "-apikey=k", "--authlogin", "l", "-password", "p", "-login", "u", "-port", "9000",
                "rest", "-port", "1"});
  ASSERT_FALSE(p->stop.has_value()) << p->err;
  EXPECT_EQ(p->params.AdminKey, "x=y");
  EXPECT_EQ(p->params.Port, "9000");  // parsing stops at the first non-option
}

// An unknown flag or a missing argument stops with 2. The endpoint name is case-sensitive, so Test
// stops with 1 after the printout. Missing required options stop with 1, while -h stops with 0 and
// still prints usage.
TEST(ParseFlags, ExitStatuses) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> stop;
    std::string message;
  } cases[] = {
      {With({"-unknown", "1"}), 2, "flag provided but not defined: -unknown\nUsage of vesk-gateway:"},
      {With({"-port"}), 2, "flag needs an argument: -port\n"},
      {With({"-endpoint", "Test"}), 1, "Loglevel:       info\nUsage of vesk-gateway:"},
      {{"-admin", "a", "-apikey", "k", "-authlogin", "l", "-password", "p"}, 1, "Указаны не все"},
      {With({"-h"}), 0, "Usage of vesk-gateway:"},
      {With({"-endpoint", "test"}), std::nullopt, "API endpoint:   test\n"},
  };
  for (const Case& c : cases) {
    auto p = Parse(c.args);
    EXPECT_EQ(p->stop, c.stop) << c.message;
    EXPECT_NE(p->err.find(c.message), std::string::npos) << p->err;
  }
}

// Only exact lowercase names are taken; warn, TRACE and an empty name fall back to info.
// ParseFlags also sets the global level, so it is set back to info at the end.
TEST(ParseFlags, LogLevelNamesMatchExactly) {
  struct Case {
    const char* name;
    log::Level level;
  } cases[] = {{"trace", log::Level::kTrace},   {"debug", log::Level::kDebug}, {"info", log::Level::kInfo},
               {"warning", log::Level::kWarning}, {"warn", log::Level::kInfo},  {"error", log::Level::kError},
               {"TRACE", log::Level::kInfo},    {"", log::Level::kInfo}};
  for (const Case& c : cases) {
    auto p = Parse(With({"-loglevel", c.name}));
    ASSERT_FALSE(p->stop.has_value());
    EXPECT_EQ(p->params.LogLevel, c.level) << c.name;
    EXPECT_EQ(log::GetLevel(), c.level) << c.name;
  }
  log::SetLevel(log::Level::kInfo);
}

// Settings() starts on production with no port. A Params set to production addresses is moved by
// -endpoint test onto the test host for all twelve services, keeping each service name.
TEST(ParseFlags, TestEndpointMovesEveryAddress) {
  const std::string prod = CurrentDeployment().production + "/platform/services/2.1/";
  const std::string test = CurrentDeployment().test + "/platform/services/2.1/";
  Params before;
  auto all = [](const Params& p) {
    return std::vector<std::string>{p.URL_ApplicationService, p.URL_BusinessEntityService, p.URL_CountryService,
                                    p.URL_DiseaseService,     p.URL_DistrictService,       p.URL_EnterpriseService,
                                    p.URL_LocalityService,    p.URL_PurposeService,        p.URL_RegionService,
                                    p.URL_ResearchMethodService, p.URL_StreetService,      p.URL_UnitService};
  };
  for (const std::string& u : all(Settings())) EXPECT_EQ(u.rfind(prod, 0), 0u) << u;
  EXPECT_TRUE(Settings().Port.empty());

  Params p;
  // Assigns only the ServiceURLs base of p, leaving its other fields at their defaults.
  static_cast<ServiceURLs&>(p) = ServiceURLs::On(CurrentDeployment().production);
  std::string err;
  ASSERT_FALSE(ParseFlags(With({"-endpoint", "test"}), p, err).has_value());
  for (const std::string& u : all(p)) EXPECT_EQ(u.rfind(test, 0), 0u) << u;
  EXPECT_EQ(p.URL_ApplicationService, test + "ApplicationManagementService");
  EXPECT_EQ(p.URL_CountryService, test + "IkarService");
  EXPECT_EQ(p.URL_UnitService, test + "DictionaryService");
  EXPECT_EQ(p.URL_EnterpriseService, test + "EnterpriseService");
}

}  // namespace
}  // namespace vesk::config

namespace vesk::config {
namespace {

using testing::Env;

// A credentials directory holding the given files, as systemd's
// LoadCredential= makes one.
class Credentials {
 public:
  // The directory name carries the process id. Any leftover from an earlier run is removed before
  // it is created, and the directory is removed again on destruction.
  Credentials() {
    dir_ = std::filesystem::temp_directory_path() / ("vesk-credentials-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }
  ~Credentials() { std::filesystem::remove_all(dir_); }
  void Put(const std::string& name, const std::string& content) {
    // Binary mode writes the bytes as given, so the CRLF and mark cases reach the parser
    // unchanged.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

// The required options that are not secrets; the three secrets must come from another source.
const std::vector<std::string> kWithoutSecrets = {"-authlogin", "l", "-login", "u"};

// The option wins over VESK_ADMIN_KEY, which wins over the admin-key file, and an empty variable
// counts as unset. From the file, one trailing LF or CRLF is trimmed, never more, and a leading
// UTF-8 mark is dropped.
TEST(ParseFlags, SecretsComeFromOptionThenEnvironmentThenCredentials) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* env;         // VESK_ADMIN_KEY, or null
    const char* credential;  // the admin-key file, or null
    std::string admin;
  } cases[] = {
      {"option first", {"-admin", "opt"}, "env", "cred", "opt"},
      {"environment next", {}, "env", "cred", "env"},
      {"an empty variable is unset", {}, "", "cred", "cred"},
      {"line break trimmed", {}, nullptr, "cred\n", "cred"},
      {"CRLF trimmed", {}, nullptr, "cred\r\n", "cred"},
      {"one line break only", {}, nullptr, "cred\n\n", "cred\n"},
      {"a byte order mark dropped", {}, nullptr, "\xEF\xBB\xBF" "cred\r\n", "cred"},
  };
  for (const Case& c : cases) {
    Credentials creds;
    creds.Put("api-key", "k");
    creds.Put("auth-password", "p");
    if (c.credential) creds.Put("admin-key", c.credential);
    // The api-key and auth-password files are always present, so only the admin key's source
    // varies per case.
    Env dir("CREDENTIALS_DIRECTORY", creds.dir().c_str());
    std::optional<Env> env;
    if (c.env) env.emplace("VESK_ADMIN_KEY", c.env);
    std::vector<std::string> args = kWithoutSecrets;
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto p = Parse(args);
    ASSERT_FALSE(p->stop.has_value()) << c.name << ": " << p->err;
    EXPECT_EQ(p->params.AdminKey, c.admin) << c.name;
    EXPECT_EQ(p->params.ApiKey, "k") << c.name;
    EXPECT_EQ(p->params.AuthPassword, "p") << c.name;
    EXPECT_NE(p->err.find("admin key:      ********\n"), std::string::npos) << c.name;
    // The chosen secret never appears in the printout, whatever its source.
    EXPECT_EQ(p->err.find(c.admin), std::string::npos) << c.name << ": a secret in the printout";
    // Only the secret typed on the command line is warned of.
    const bool warned = p->err.find("warning: the admin key is given on the command line") != std::string::npos;
    EXPECT_EQ(warned, !c.args.empty()) << c.name;
    EXPECT_EQ(p->err.find("warning: the API key"), std::string::npos) << c.name;
  }
}

// With all three secrets given as options, each gets its own warning naming its variable and its
// credential file.
TEST(ParseFlags, CommandLineSecretsAreWarnedOfWithTheirOtherSources) {
  auto p = Parse(kRequired);
  ASSERT_FALSE(p->stop.has_value());
  for (const char* line :
       {"warning: the admin key is given on the command line, where other local users can read it; give it in "
        "VESK_ADMIN_KEY or the admin-key credential instead\n",
        "give it in VESK_API_KEY or the api-key credential instead\n",
        "give it in VESK_AUTH_PASSWORD or the auth-password credential instead\n"}) {
    EXPECT_NE(p->err.find(line), std::string::npos) << line;
  }
}

// With no admin key anywhere, the usual refusal stops with 1. A directory in place of the file, or
// a file one byte over kMaxCredentialBytes, also stops with 1, with a message naming the path and
// the reason.
TEST(ParseFlags, MissingOrUnreadableCredentials) {
  Credentials creds;
  creds.Put("api-key", "k");
  creds.Put("auth-password", "p");
  Env dir("CREDENTIALS_DIRECTORY", creds.dir().c_str());
  // Absent from every source: the usual refusal.
  auto missing = Parse(kWithoutSecrets);
  EXPECT_EQ(missing->stop, 1);
  EXPECT_NE(missing->err.find("Указаны не все необходимые параметры!"), std::string::npos) << missing->err;

  std::filesystem::create_directory(creds.Path("admin-key"));
  auto directory = Parse(kWithoutSecrets);
  EXPECT_EQ(directory->stop, 1);
  EXPECT_NE(directory->err.find("credential file " + creds.Path("admin-key") + " cannot be read: not a regular file"),
            std::string::npos)
      << directory->err;
  // Removed so that the next Put can write a regular file at the same path.
  std::filesystem::remove(creds.Path("admin-key"));

  creds.Put("admin-key", std::string(kMaxCredentialBytes + 1, 'x'));
  auto large = Parse(kWithoutSecrets);
  EXPECT_EQ(large->stop, 1);
  EXPECT_NE(large->err.find("credential file " + creds.Path("admin-key") + " cannot be read: larger than 65536 bytes"),
            std::string::npos)
      << large->err;
}

}  // namespace
}  // namespace vesk::config
