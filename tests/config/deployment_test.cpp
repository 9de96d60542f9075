/*
 * Checks how DeploymentFromEnv reads the deployment from environment variables: its defaults, then
 * the rule for each variable. The answer cap, the call timeout and the server limits must be whole
 * numbers of at least 1. The enterprise page size runs from 1 to 1000, and endpoints must be https
 * with no path. Each case sets one variable through Env, which unsets it at scope end, so cases do
 * not leak into each other. Any bad value turns the whole result into an error whose text names
 * the variable.
 */
#include "config/deployment.h"
#include "config/schemas.h"

#include <gtest/gtest.h>

#include "config/env.h"

namespace vesk::config {
namespace {

using testing::Env;

TEST(Deployment, DefaultsWithoutEnvironment) {
  Result<Deployment> d = DeploymentFromEnv();
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->production, "https://api.vesk.example");
  EXPECT_EQ(d->test, "https://test.vesk.example:8002");
  EXPECT_EQ(d->schema_host, "api.vesk.example");
  EXPECT_EQ(SchemaURI(schema::kBase), "http://api.vesk.example/schema/cdm/base");
  EXPECT_FALSE(d->max_body_bytes_in_flight);
  EXPECT_FALSE(d->max_connections);
  EXPECT_EQ(d->enterprise_service_count, 100);
  EXPECT_EQ(d->max_remote_answer_bytes, 64u << 20);
  EXPECT_EQ(d->remote_call_timeout, std::chrono::seconds(120));
}

TEST(Deployment, RemoteCallBoundsAreWholeNumbersOfAtLeastOne) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::uint64_t> read;
  } cases[] = {
      {"VESK_MAX_REMOTE_ANSWER_BYTES", "1", 1},
      {"VESK_MAX_REMOTE_ANSWER_BYTES", "1073741824", 1073741824},
      {"VESK_MAX_REMOTE_ANSWER_BYTES", "0", std::nullopt},
      {"VESK_MAX_REMOTE_ANSWER_BYTES", "64MiB", std::nullopt},
      {"VESK_MAX_REMOTE_ANSWER_BYTES", "99999999999999999999", std::nullopt},
      {"VESK_REMOTE_CALL_TIMEOUT", "1", 1},
      {"VESK_REMOTE_CALL_TIMEOUT", "600", 600},
      {"VESK_REMOTE_CALL_TIMEOUT", "1000000000", 1000000000},
      {"VESK_REMOTE_CALL_TIMEOUT", "1000000001", std::nullopt},  // would overflow the clock
      {"VESK_REMOTE_CALL_TIMEOUT", "0", std::nullopt},
      {"VESK_REMOTE_CALL_TIMEOUT", "-5", std::nullopt},
      {"VESK_REMOTE_CALL_TIMEOUT", "1.5", std::nullopt},
      {"VESK_REMOTE_CALL_TIMEOUT", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    Env env(c.name, c.value);
    Result<Deployment> d = DeploymentFromEnv();
    // A case with no expected value must fail; its error must name the variable and the rule
    // broken.
    ASSERT_EQ(d.ok(), c.read.has_value());
    if (!d.ok()) {
      EXPECT_NE(d.error().Text().find(c.name), std::string::npos) << d.error().Text();
      EXPECT_NE(d.error().Text().find("is not a whole number of at least 1"), std::string::npos) << d.error().Text();
      continue;
    }
    // The timeout is read back in whole seconds and the cap in bytes, so one number per case
    // covers both.
    const std::uint64_t got = std::string_view(c.name) == "VESK_REMOTE_CALL_TIMEOUT"
                                  ? static_cast<std::uint64_t>(d->remote_call_timeout.count())
                                  : d->max_remote_answer_bytes;
    EXPECT_EQ(got, *c.read);
  }
}

// Bounds are inclusive: 1 and 1000 are read, while 0, 1001, a negative and a word are refused.
TEST(Deployment, EnterprisePageSizeIsOneToAThousand) {
  const struct {
    const char* value;
    std::optional<int> read;
  } cases[] = {{"1", 1}, {"250", 250}, {"1000", 1000}, {"0", std::nullopt}, {"1001", std::nullopt},
               {"-5", std::nullopt}, {"ten", std::nullopt}};
  for (const auto& c : cases) {
    Env env("VESK_ENTERPRISE_SERVICE_COUNT", c.value);
    Result<Deployment> d = DeploymentFromEnv();
    ASSERT_EQ(d.ok(), c.read.has_value()) << c.value;
    if (d.ok()) {
      EXPECT_EQ(d->enterprise_service_count, *c.read);
    } else {
      EXPECT_NE(d.error().Text().find("VESK_ENTERPRISE_SERVICE_COUNT"), std::string::npos);
    }
  }
}

// The same cases run for both variables. A leading blank, a unit suffix and a value past the
// 64-bit range are all refused, and a read value appears as an engaged optional.
TEST(Deployment, ServerLimitsAreWholeNumbersOfAtLeastOne) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> read;
  } cases[] = {{"1", 1},           {"4096", 4096},        {"268435456", 268435456},
               {"0", std::nullopt}, {"-1", std::nullopt},  {"", std::nullopt},
               {"64M", std::nullopt}, {" 5", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const char* name : {"VESK_MAX_BODY_BYTES_IN_FLIGHT", "VESK_MAX_CONNECTIONS"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + "=" + c.value);
      Env env(name, c.value);
      Result<Deployment> d = DeploymentFromEnv();
      ASSERT_EQ(d.ok(), c.read.has_value());
      if (!d.ok()) {
        EXPECT_NE(d.error().Text().find(name), std::string::npos);
        continue;
      }
      const std::optional<std::uint64_t>& got =
          std::string_view(name) == "VESK_MAX_CONNECTIONS" ? d->max_connections : d->max_body_bytes_in_flight;
      EXPECT_EQ(got, c.read);
    }
  }
}

// The port must lie from 1 to 65535 and be all digits. A host is required, and a path or non-https
// scheme is refused. An accepted value is kept exactly as given, and a schema host containing a
// slash is refused as well.
TEST(Deployment, EndpointsMustBeHttpsWithoutPath) {
  struct Case {
    const char* value;
    bool ok;
  } cases[] = {{"https://host.example", true},   {"https://host.example:8002", true},
               {"http://host.example", false},   {"https://host.example/x", false},
               {"https://", false},              {"https://host:0", false},
               {"https://host:99999", false},    {"https://host:80a", false},
               {"ftp://host", false}};
  for (const Case& c : cases) {
    Env env("VESK_TEST_URL", c.value);
    Result<Deployment> d = DeploymentFromEnv();
    EXPECT_EQ(d.ok(), c.ok) << c.value;
    if (d.ok()) {
      EXPECT_EQ(d->test, c.value);
    } else {
      EXPECT_NE(d.error().Text().find("VESK_TEST_URL"), std::string::npos);
    }
  }
  Env bad("VESK_SCHEMA_HOST", "a/b");
  EXPECT_FALSE(DeploymentFromEnv().ok());
}

}  // namespace
}  // namespace vesk::config
