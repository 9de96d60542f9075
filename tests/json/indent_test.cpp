// The "pretty" form: two-space indentation of compact JSON.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "models/records.h"

namespace vesk::json {
namespace {

// Indent appends to its output argument, so starting from an empty string lets each case compare
// the whole result.
std::string Indented(std::string_view compact) {
  std::string out;
  Indent(compact, out);
  return out;
}

// Each case pairs compact input with its expected pretty form. Every member or element gets its
// own line one level (two spaces) deeper, and a colon is followed by one space. An empty {} or []
// stays on one line, and a lone scalar comes out unchanged.
TEST(Indent, Layout) {
  struct Case {
    const char* compact;
    const char* pretty;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[2]})", "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}"},
      {R"({"e":{},"f":[],"g":null})", "{\n  \"e\": {},\n  \"f\": [],\n  \"g\": null\n}"},
      {"{}", "{}"},
      {"[]", "[]"},
      {R"("ok")", R"("ok")"},
      {"[[1,2],{\"x\":{\"y\":true}}]",
       "[\n  [\n    1,\n    2\n  ],\n  {\n    \"x\": {\n      \"y\": true\n    }\n  }\n]"},
      // Punctuation and escaped quotes inside strings are text, not structure.
      {R"({"k,{:":"a\"b,[]: \\"})", "{\n  \"k,{:\": \"a\\\"b,[]: \\\\\"\n}"},
      // White space outside strings is dropped before indenting.
      {"{ \"a\" : [ ] ,\n\"b\":1 }", "{\n  \"a\": [],\n  \"b\": 1\n}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Indented(c.compact), c.pretty) << c.compact;
  }
}

TEST(Indent, AppendsAndKeepsTheValue) {
  models::RunLevelSettings s;
  s.Transports.emplace(1);
  // One default transport gives the output a nested array holding a record, so the indented text
  // reaches three levels deep.
  const std::string compact = *Marshal(s);
  std::string out = "x";
  Indent(compact, out);
  // The leading "x" must survive, which shows that Indent adds after existing text rather than
  // replacing it.
  ASSERT_EQ(out.substr(0, 5), "x{\n  ");
  EXPECT_NE(out.find("\n  \"Transports\": [\n    {\n      \"TransportType\": \"\",\n"), std::string::npos);
  models::RunLevelSettings back;
  // Dropping the "x" leaves only the indented text. It must read back to a record whose compact
  // form is byte for byte the original, so indenting only adds white space.
  ASSERT_TRUE(Unmarshal(std::string_view(out).substr(1), back).ok());
  EXPECT_EQ(*Marshal(back), compact);
}

}  // namespace
}  // namespace vesk::json
