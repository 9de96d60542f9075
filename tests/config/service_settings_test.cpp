/*
 * Tests how a parsed settings file becomes service settings and how secret options are found.
 * Entries whose names map to flags become options in file order, and the rest stay as environment
 * entries. A secret variable is refused with an error that names the file line and where the
 * secret belongs. The shipped template sets nothing and offers the same commented-out names as the
 * Linux packaging file. Parsed and OfferedNames feed text to ParseEnvFile, and SourceFile reads
 * files under VESK_SOURCE_DIR.
 */
#include "config/service_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "config/flags.h"
#include "config/secrets.h"

namespace vesk::config {
namespace {

// A parse failure fails the calling test and returns an empty list, so the caller never
// dereferences a failed result.
std::vector<EnvEntry> Parsed(std::string_view text) {
  Result<std::vector<EnvEntry>> r = ParseEnvFile(text, "vesk-gateway.env");
  EXPECT_TRUE(r.ok()) << r.error().Text();
  return r.ok() ? *r : std::vector<EnvEntry>{};
}

TEST(ServiceSettings, SixNamesAreOptionsAndTheRestEnvironment) {
  // Of these eight entries, VESK_TEST_URL and https_proxy have no option form, so they stay
  // environment in file order. The empty VESK_ISSUER_ID still becomes "-issuerid=".
  Result<ServiceSettings> s = ServiceSettingsFrom(Parsed("VESK_AUTH_LOGIN=auth\n"
                                                         "VESK_TEST_URL=https://localhost:8002\n"
                                                         "VESK_LOGIN=user\n"
                                                         "VESK_ISSUER_ID=\n"
                                                         "VESK_PORT=9000\n"
                                                         "https_proxy=http://proxy:3128\n"
                                                         "VESK_ENDPOINT=test\n"
                                                         "VESK_LOG_LEVEL=debug\n"),
                                                  "vesk-gateway.env", "C:\\creds");
  ASSERT_TRUE(s.ok()) << s.error().Text();
  EXPECT_EQ(s->options, (std::vector<std::string>{"-authlogin=auth", "-login=user", "-issuerid=", "-port=9000",
                                                  "-endpoint=test", "-loglevel=debug"}));
  ASSERT_EQ(s->environment.size(), 2u);
  EXPECT_EQ(s->environment[0].name, "VESK_TEST_URL");
  EXPECT_EQ(s->environment[0].value, "https://localhost:8002");
  EXPECT_EQ(s->environment[1].name, "https_proxy");

  // The options read as the command line's, which follow them and win.
  std::vector<std::string> args = s->options;
  // -port=9100 comes after the file's -port=9000, so ParseFlags sees both, and the later one is
  // what Port holds.
  for (const char* a : {"-admin=a", "-apikey=k", "-password=p", "-port=9100"}) args.push_back(a);
  Params p;
  std::string err;
  // A returned value means the flags were refused, with err explaining why.
  ASSERT_FALSE(ParseFlags(args, p, err).has_value()) << err;
  EXPECT_EQ(p.AuthLogin, "auth");
  EXPECT_EQ(p.UserLogin, "user");
  EXPECT_EQ(p.EndPoint, "test");
  EXPECT_EQ(p.Port, "9100");
}

TEST(ServiceSettings, ASecretIsRefusedWithWhereItBelongs) {
  for (const SecretSource& source : kSecretSources) {
    const std::string text = "VESK_LOGIN=user\n" + std::string(source.variable) + "=value\n";
    Result<ServiceSettings> s =
        ServiceSettingsFrom(Parsed(text), "C:\\data\\vesk-gateway.env", "C:\\data\\credentials");
    ASSERT_FALSE(s.ok()) << source.variable;
    // The message joins the full file path, the source's variable, what and credential fields, and
    // the credentials folder, so any change to its wording fails every source.
    EXPECT_EQ(s.error().Text(), "C:\\data\\vesk-gateway.env line 2: " + std::string(source.variable) +
                                    " is a secret, which a service does not take from this file: put " +
                                    std::string(source.what) + " in the file " + std::string(source.credential) +
                                    " of the credentials folder C:\\data\\credentials and remove the line");
  }
}

std::string SourceFile(const std::string& relative) {
  // Binary mode reads the bytes as stored, with no line-ending translation.
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names a settings file offers commented out, "#NAME=value".
std::set<std::string> OfferedNames(std::string_view text) {
  std::string uncommented;
  // Each pass takes one line up to '\n', and the last line may end at text.size() with no newline.
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only "#" directly followed by a non-space, on a line that holds '=', counts as an offer. So
    // "#VESK_PORT=9000" yields VESK_PORT, while "# note = x" is prose. The uncommented lines are
    // then reparsed so names follow ParseEnvFile's rules.
    if (line.size() > 1 && line[0] == '#' && line.find('=') != std::string_view::npos && line[1] != ' ') {
      uncommented += std::string(line.substr(1)) + "\n";
    }
  }
  std::set<std::string> names;
  for (const EnvEntry& e : Parsed(uncommented)) names.insert(e.name);
  return names;
}

TEST(ServiceSettings, TheTemplateOffersTheLinuxPackagesEntriesAndSetsNothing) {
  // Every offer in the template is commented out, so parsing it as is gives no entries.
  EXPECT_TRUE(Parsed(ServiceSettingsTemplate()).empty());
  const std::set<std::string> offered = OfferedNames(ServiceSettingsTemplate());
  EXPECT_EQ(offered, OfferedNames(SourceFile("packaging/linux/vesk-gateway.env")));
  EXPECT_GE(offered.size(), 14u);
  // No secret variable may be offered, even commented out.
  for (const SecretSource& s : kSecretSources) EXPECT_FALSE(offered.count(std::string(s.variable)));
}

TEST(SecretAmongOptions, FindsASecretOptionGivenAValueInAnyForm) {
  // Each case pairs a command line with the option expected, where "" means no secret is found.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-login", "u", "-admin", "k"}, "admin"},
      {{"--apikey=k"}, "apikey"},
      {{"-password=p", "-admin=a"}, "admin"},  // the sources' order
      {{"-login", "u", "-port=1"}, ""},
      {{"-admin="}, ""},                    // empty: nothing given
      {{"rest", "-admin", "k"}, ""},        // parsing stops at the first non-option, as ParseFlags's
      {{"-unknown", "-password", "p"}, ""}, // ParseFlags refuses the command line anyway
  };
  for (const auto& [args, want] : cases) {
    std::optional<SecretSource> found = SecretAmongOptions(args);
    // args.front() identifies the failing case in the message.
    EXPECT_EQ(found ? std::string(found->option) : "", want) << args.front();
  }
}

}  // namespace
}  // namespace vesk::config
