#include "config/flags.h"

#include <gtest/gtest.h>

#include "config/deployment.h"

namespace vesk::config {
namespace {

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

std::unique_ptr<Parsed> Parse(const std::vector<std::string>& args) {
  auto p = std::make_unique<Parsed>();
  p->stop = ParseFlags(args, p->params, p->err);
  return p;
}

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

TEST(ParseFlags, OptionSyntaxes) {
  auto p = Parse({"--admin=x=y", "-apikey=k", "--authlogin", "l", "-password", "p", "-login", "u", "-port", "9000",
                "rest", "-port", "1"});
  ASSERT_FALSE(p->stop.has_value()) << p->err;
  EXPECT_EQ(p->params.AdminKey, "x=y");
  EXPECT_EQ(p->params.Port, "9000");  // parsing stops at the first non-option
}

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
