// Golden cases of the prefixed writer: a name, how to write the value, and
// the exact text expected.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "nxml/nxml.h"

namespace vesk::nxml::testing {

struct Case {
  const char* name;
  std::function<Result<std::string>()> write;
  std::string want;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline void ExpectWritten(const Case& c) {
  Result<std::string> out = c.write();
  ASSERT_TRUE(out.ok()) << out.error().Text();
  EXPECT_EQ(*out, c.want);
}

template <class T>
std::function<Result<std::string>()> Compact(T v) {
  return [v] { return MarshalIndent(v, "", ""); };
}

template <class T>
std::function<Result<std::string>()> Indented(T v) {
  return [v] { return MarshalIndent(v, "", "  "); };
}

}  // namespace vesk::nxml::testing
