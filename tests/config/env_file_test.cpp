/*
 * Checks ParseEnvFile, which parses the text of a NAME=value file into entries that keep their
 * 1-based line numbers. The file name is used only in messages. A UTF-8 byte order mark, CRLF
 * endings, comment lines and blank lines are accepted. A malformed line is refused with a message
 * naming the file and the line.
 */
#include "config/env_file.h"

#include <gtest/gtest.h>

namespace vesk::config {
namespace {

TEST(ParseEnvFile, TakesAssignmentsAndSkipsCommentsAndBlankLines) {
  Result<std::vector<EnvEntry>> r = ParseEnvFile(
      "\xEF\xBB\xBF# Settings\r\n"
      "\r\n"
      "  \t# an indented comment\n"
      "VESK_LOGIN=user\r\n"
      "VESK_ISSUER_ID=\n"
      "   \n"
      "SSL_CERT_FILE=C:\\Program Files\\certs\\ca.pem\n"
      "_X1=a=b # not a comment",
      "f.env");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  ASSERT_EQ(r->size(), 4u);
  const std::vector<std::tuple<std::string, std::string, int>> want = {
      {"VESK_LOGIN", "user", 4},
      {"VESK_ISSUER_ID", "", 5},
      {"SSL_CERT_FILE", "C:\\Program Files\\certs\\ca.pem", 7},
      {"_X1", "a=b # not a comment", 8},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((*r)[i].name, std::get<0>(want[i]));
    EXPECT_EQ((*r)[i].value, std::get<1>(want[i]));
    EXPECT_EQ((*r)[i].line, std::get<2>(want[i]));
  }
}

TEST(ParseEnvFile, RefusesAMalformedLineNamingIt) {
  // Messages are compared as prefixes. The last case gives its length explicitly because the text
  // holds zero bytes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A=1\nno assignment here\n", "f.env line 2: expected NAME=value"},
      {" A=1\n", "f.env line 1: \" A\" is not a variable name"},
      {"A =1\n", "f.env line 1: \"A \" is not a variable name"},
      {"1A=x\n", "f.env line 1: \"1A\" is not a variable name"},
      {"=x\n", "f.env line 1: \"\" is not a variable name"},
      {"A-B=x\n", "f.env line 1: \"A-B\" is not a variable name"},
      {"A=1\r\nB=\"x\"\r\n", "f.env line 2: the value of B is in quotes"},
      {"B='x'\n", "f.env line 1: the value of B is in quotes"},
      {"B=x \r\n", "f.env line 1: the value of B ends in a blank"},
      {"B=x\t\n", "f.env line 1: the value of B ends in a blank"},
      {"A=1\nB=2\nA=3\n", "f.env line 3: A is set again (first on line 1)"},
      {std::string("\xFF\xFE" "A\0=\0", 6), "f.env is saved as UTF-16"},
  };
  for (const auto& [text, message] : cases) {
    Result<std::vector<EnvEntry>> r = ParseEnvFile(text, "f.env");
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().Text().rfind(message, 0), 0u) << r.error().Text();
  }
}

}  // namespace
}  // namespace vesk::config
