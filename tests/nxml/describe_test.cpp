// Type descriptions (computed once per type and mode, shared between
// concurrent calls) and the emptiness rules that "omitempty" relies on.
#include <cmath>
#include <latch>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "models/requests.h"
#include "nxml/describe.h"
#include "nxml/empty.h"
#include "nxml/nxml.h"
#include "support/populate.h"

namespace vesk::nxml::describecases {

// Described nowhere else, so that the test below is their first use.
struct FreshBase {
  std::string Id;
};
// The third argument of meta::field is the name used in Mode::kPlain and the fourth is the
// annotation used in Mode::kPrefixed, as EachModeHasItsOwn checks: "id" and "bs:id". The record's
// xmlname "vd:fresh" is only taken up by the prefixed description.
constexpr auto describe(meta::Tag<FreshBase>) {
  return meta::record<FreshBase>("FreshBase", meta::xmlname("vd:fresh"),
                                 meta::field("Id", &FreshBase::Id, "id", "bs:id"));
}
struct Fresh : FreshBase {
  std::string Name;
};
// Embedding FreshBase puts its Id field before Name and hands FreshBase's xmlname to Fresh. The
// first test checks both: field 0 is "bs:id" with a two-step path, and the root name is
// "vd:fresh".
constexpr auto describe(meta::Tag<Fresh>) {
  return meta::record<Fresh>("Fresh", meta::embed<Fresh, FreshBase>("FreshBase"),
                             meta::field("Name", &Fresh::Name, "name", "vd:name,omitempty"));
}

struct Hidden {
  std::string Secret;
};
// The "-" annotation keeps Secret out of the written form, but Emptiness.Rules shows the field
// still decides whether a Hidden counts as empty.
constexpr auto describe(meta::Tag<Hidden>) {
  return meta::record<Hidden>("Hidden", meta::field("Secret", &Hidden::Secret, "", "-"));
}

struct Nothing {};
// A record with no fields at all; IsEmpty treats it as empty.
constexpr auto describe(meta::Tag<Nothing>) { return meta::record<Nothing>("Nothing"); }

namespace {

using detail::Describe;
using detail::Description;
using detail::Mode;
using detail::TypeOf;

// All eight threads ask for Fresh's first description at the same moment. Every thread, and a
// later call after the joins, must get back the very same pointer.
TEST(Descriptions, ConcurrentFirstUseKeepsOneDescription) {
  constexpr int kThreads = 8;
  // The latch counts down from kThreads, so no thread calls Describe until all have arrived. That
  // makes the first uses overlap as much as the scheduler allows.
  std::latch start(kThreads);
  std::vector<const Description*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value and seen by reference; each thread writes only its own slot, so the
    // threads never share an element.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      Result<const Description*> d = Describe(TypeOf<Fresh>(), Mode::kPrefixed);
      // A failed Describe leaves the slot null. The comparison at the end then fails for that
      // thread, and the ASSERT catches it for thread 0.
      if (d.ok()) seen[i] = *d;
    });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const Description* d : seen) EXPECT_EQ(d, seen[0]);
  // A call made after every thread has finished must return the cached pointer, not build a new
  // one.
  EXPECT_EQ(*Describe(TypeOf<Fresh>(), Mode::kPrefixed), seen[0]);

  // The embedded record's field in its place, its XMLName taken over.
  ASSERT_EQ(seen[0]->fields.size(), 2u);
  EXPECT_EQ(seen[0]->fields[0].name.local, "bs:id");
  // Two steps: through the embedded FreshBase, then to its Id member.
  EXPECT_EQ(seen[0]->fields[0].path.size(), 2u);
  EXPECT_EQ(seen[0]->fields[1].name.local, "vd:name");
  ASSERT_TRUE(seen[0]->xmlname);
  EXPECT_EQ(seen[0]->xmlname->local, "vd:fresh");
}

TEST(Descriptions, EachModeHasItsOwn) {
  const Description* prefixed = *Describe(TypeOf<Fresh>(), Mode::kPrefixed);
  const Description* plain = *Describe(TypeOf<Fresh>(), Mode::kPlain);
  ASSERT_NE(plain, nullptr);
  // Each mode keeps a description of its own, so the two pointers differ for the same type.
  EXPECT_NE(plain, prefixed);
  ASSERT_EQ(plain->fields.size(), 2u);
  EXPECT_EQ(plain->fields[0].name.local, "id");
  EXPECT_EQ(plain->fields[1].name.local, "name");
  // The plain description drops the omitempty flag even though the prefixed annotation of Name
  // carries it.
  EXPECT_FALSE(plain->fields[1].Has(detail::kOmitEmpty));
  EXPECT_FALSE(plain->xmlname);  // plain views name their root themselves
}

// Four threads each write the same populated request 25 times. Every result must succeed and equal
// the text written once beforehand on this thread.
TEST(Descriptions, ConcurrentWritersAgree) {
  models::ProcessIncomingConsignmentRequest r = testing::Populated<models::ProcessIncomingConsignmentRequest>();
  const Result<std::string> want = MarshalIndent(r, " ", " ");
  ASSERT_TRUE(want.ok()) << want.error().Text();
  constexpr int kThreads = 4;
  std::vector<int> same(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 25; ++n) {
        Result<std::string> got = MarshalIndent(r, " ", " ");
        // The bool adds 1 for each run that succeeded with identical text, so a full pass leaves
        // 25 in every slot.
        same[i] += got.ok() && *got == *want;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int s : same) EXPECT_EQ(s, 25);
}

// Passes the type's description and an untyped pointer to the value, which is the shape IsEmpty
// takes.
template <class T>
bool Empty(const T& v) {
  return detail::IsEmpty(TypeOf<T>(), &v);
}

// Numbers are empty only when they compare equal to zero, so -0.0f is empty while NaN and the
// denormal 1e-45f are not. Strings, lists and maps are empty only when they hold nothing. An
// absent optional and a present empty container are both empty, but one entry, even "" or {"", 0},
// is not.
TEST(Emptiness, Rules) {
  using models::VeskTime;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(Empty(false));
  EXPECT_FALSE(Empty(true));
  EXPECT_TRUE(Empty(int32_t{0}));
  EXPECT_FALSE(Empty(int32_t{-1}));
  EXPECT_TRUE(Empty(uint64_t{0}));
  EXPECT_TRUE(Empty(-0.0f));
  EXPECT_FALSE(Empty(nan));
  EXPECT_FALSE(Empty(1e-45f));
  EXPECT_TRUE(Empty(std::string()));
  EXPECT_FALSE(Empty(std::string(" ")));
  EXPECT_TRUE(Empty(std::optional<std::vector<std::string>>()));
  EXPECT_TRUE(Empty(std::optional<std::vector<std::string>>(std::vector<std::string>{})));
  EXPECT_FALSE(Empty(std::optional<std::vector<std::string>>(std::vector<std::string>{""})));
  EXPECT_TRUE(Empty(std::optional<std::map<std::string, int32_t>>(std::map<std::string, int32_t>{})));
  EXPECT_FALSE(Empty(std::optional<std::map<std::string, int32_t>>(std::map<std::string, int32_t>{{"", 0}})));
  // A time is empty only as the zero time at offset zero.
  EXPECT_TRUE(Empty(VeskTime()));
  // Same instant as the zero time, but the offset of 3600 seconds alone makes it non-empty.
  EXPECT_FALSE(Empty(VeskTime::Date(1, 1, 1, 1, 0, 0, 0, 3600)));  // the same instant at +01:00
  // The seventh argument is nanoseconds, so this is one nanosecond past the zero time and is not
  // empty.
  EXPECT_FALSE(Empty(VeskTime::Date(1, 1, 1, 0, 0, 0, 1, 0)));
  // Records: every field counts, written or not; no fields means empty.
  EXPECT_TRUE(Empty(models::UUIDGUID{}));
  // Setting only the second field is enough to make the record non-empty.
  EXPECT_FALSE(Empty(models::UUIDGUID{"", "g"}));
  EXPECT_TRUE(Empty(models::ProductItem{}));
  EXPECT_FALSE(Empty([] {
    models::ProductItem p;
    p.Name = "embedded field";
    return p;
  }()));
  // A NaN nested inside a record's field makes the whole record non-empty, matching the scalar NaN
  // rule above.
  EXPECT_FALSE(Empty([] {
    models::Packaging p;
    p.Volume = std::numeric_limits<float>::quiet_NaN();
    return p;
  }()));
  EXPECT_FALSE(Empty(Hidden{"not written, still counted"}));
  EXPECT_TRUE(Empty(Hidden{}));
  EXPECT_TRUE(Empty(Nothing{}));
}

}  // namespace
}  // namespace vesk::nxml::describecases
