// How the injected rules meet one request: the first transport rule, every
// shaping rule merged, skips and counts.
#include "sandbox/rules.h"

#include <gtest/gtest.h>

#include <functional>

namespace vesk::sandbox {
namespace {

constexpr std::string_view kPath = "/platform/services/2.1/DictionaryService";
constexpr std::string_view kOperation = "getUnitListRequest";

Rule Make(Action action, const std::function<void(Rule&)>& set = nullptr) {
  Rule r;
  r.action = action;
  if (set) set(r);
  return r;
}

TEST(Rules, ShapingRulesMergeBesideTheFirstTransportRule) {
  Rules rules;
  rules.Add(Make(Action::kCap, [](Rule& r) {
    r.records = 40;
    r.times = 1;
  }));
  rules.Add(Make(Action::kFault, [](Rule& r) { r.times = 1; }));
  rules.Add(Make(Action::kCap, [](Rule& r) { r.records = 60; }));
  rules.Add(Make(Action::kDelay, [](Rule& r) { r.times = 1; }));
  rules.Add(Make(Action::kLie, [](Rule& r) {
    r.total = 1'000'000'000;
    r.count = 1;
  }));
  rules.Add(Make(Action::kLie, [](Rule& r) { r.count = 2147483647; }));
  rules.Add(Make(Action::kTimeForm, [](Rule& r) { r.time_form = "Z"; }));
  rules.Add(Make(Action::kCap, [](Rule& r) {
    r.records = 1;
    r.operation = "getPurposeListRequest";
  }));

  const Taken first = rules.Take(kPath, kOperation);
  ASSERT_TRUE(first.transport);
  EXPECT_EQ(first.transport->action, Action::kFault);
  EXPECT_EQ(first.shaping.cap, 40u) << "the smallest cap of those matching";
  EXPECT_EQ(first.shaping.total, 1'000'000'000);
  EXPECT_EQ(first.shaping.count, 2147483647) << "the later lie";
  EXPECT_FALSE(first.shaping.offset);
  EXPECT_FALSE(first.shaping.records);
  EXPECT_EQ(first.shaping.time_form, "Z");

  const Taken second = rules.Take(kPath, kOperation);
  ASSERT_TRUE(second.transport) << "the delay was not used up by the first request";
  EXPECT_EQ(second.transport->action, Action::kDelay);
  EXPECT_EQ(second.shaping.cap, 60u) << "the cap of 40 is used up";

  const Taken third = rules.Take(kPath, kOperation);
  EXPECT_FALSE(third.transport);
  EXPECT_EQ(third.shaping.cap, 60u);
  EXPECT_EQ(rules.Take(kPath, "getPurposeListRequest").shaping.cap, 1u);
}

TEST(Rules, SkippedRequestsDoNotCountAgainstTimes) {
  Rules rules;
  rules.Add(Make(Action::kCap, [](Rule& r) {
    r.records = 3;
    r.skip = 1;
    r.times = 2;
  }));
  rules.Add(Make(Action::kChange, [](Rule& r) {
    r.edit.guid = "g";
    r.skip = 2;
    r.times = 1;
  }));
  std::vector<bool> capped, changed;
  for (int i = 0; i < 5; ++i) {
    const Taken t = rules.Take(kPath, kOperation);
    capped.push_back(t.shaping.cap.has_value());
    changed.push_back(!t.edits.empty());
  }
  EXPECT_EQ(capped, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(changed, (std::vector<bool>{false, false, true, false, false}));
}

}  // namespace
}  // namespace vesk::sandbox
