/*
 * Tests VeskTime's three text forms: the service form from String, which has no fraction and
 * always an explicit offset; the JSON form from AppendRFC3339Nano, which keeps the fraction and
 * writes UTC as Z; and the readers ParseXML, ParseService and ParseRFC3339, with their accepted
 * and refused inputs. It also covers calendar arithmetic with AddDate, comparison of instants
 * across offsets, and the display texts of the date structs.
 */
#include "models/veskTime.h"

#include <gtest/gtest.h>

namespace vesk::models {
namespace {

// Appends the JSON form and fails the test if it returns an error.
std::string Json(const VeskTime& t) {
  std::string out;
  Error err = t.AppendRFC3339Nano(out);
  EXPECT_TRUE(err.ok()) << err.Text();
  return out;
}

TEST(VeskTime, ZeroValueForms) {
  VeskTime zero;
  EXPECT_TRUE(zero.IsZero());
  // The zero value is year 1, January 1, midnight UTC; the service form writes +00:00 where JSON
  // writes Z.
  EXPECT_EQ(zero.String(), "0001-01-01T00:00:00+00:00");
  EXPECT_EQ(Json(zero), "0001-01-01T00:00:00Z");
}

TEST(VeskTime, FractionDroppedInServiceFormKeptInJson) {
  // The Date arguments are year, month, day, hour, minute, second, nanoseconds and offset in
  // seconds. Here 750000000 ns shows as ".75" because trailing zeros are dropped.
  VeskTime t = VeskTime::Date(2020, 3, 5, 14, 7, 9, 750000000, 3 * 3600);
  EXPECT_EQ(t.String(), "2020-03-05T14:07:09+03:00");
  EXPECT_EQ(Json(t), "2020-03-05T14:07:09.75+03:00");
  EXPECT_EQ(Json(VeskTime::Date(2020, 3, 5, 14, 7, 9, 123456700, -(5 * 3600 + 30 * 60))),
            "2020-03-05T14:07:09.1234567-05:30");
}

TEST(VeskTime, JsonRefusesYearsOutsideFourDigits) {
  std::string out;
  // JSON takes only four-digit years: 10000 and -1 fail, and year 0 passes.
  EXPECT_FALSE(VeskTime::Date(10000, 1, 1, 0, 0, 0, 0, 0).AppendRFC3339Nano(out).ok());
  EXPECT_FALSE(VeskTime::Date(-1, 12, 31, 0, 0, 0, 0, 0).AppendRFC3339Nano(out).ok());
  EXPECT_TRUE(VeskTime::Date(0, 1, 1, 0, 0, 0, 0, 0).AppendRFC3339Nano(out).ok());
}

// The remote service's times: every lexical form of xsd:dateTime.
TEST(VeskTime, XmlReadsEveryLexicalFormOfTheSchema) {
  // 3 * 3600 = 10800 s, written +03:00.
  constexpr int32_t kMsk = 3 * 3600;
  struct Case {
    std::string text;
    VeskTime want;  // the instant with the offset the text names
  } cases[] = {
      {"2020-01-02T03:04:05+03:00", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, kMsk)},
      {"\n\n2020-01-02T03:04:05+03:00\n", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, kMsk)},
      {" \t2020-01-02T03:04:05+03:00\r\n ", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, kMsk)},
      {"2020-01-02T03:04:05Z", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 0)},
      {"2020-01-02T03:04:05", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 0)},  // no zone: UTC
      {"2020-01-02T03:04:05.5+03:00", VeskTime::Date(2020, 1, 2, 3, 4, 5, 500000000, kMsk)},
      {"2020-01-02T03:04:05.123Z", VeskTime::Date(2020, 1, 2, 3, 4, 5, 123000000, 0)},
      {"2020-01-02T03:04:05.000000000000Z", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 0)},
      {"2020-01-02T03:04:05.1234567898765Z", VeskTime::Date(2020, 1, 2, 3, 4, 5, 123456789, 0)},
      {"2020-01-02T03:04:05-00:30", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, -1800)},
      {"2020-01-02T03:04:05+14:00", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 14 * 3600)},
      {"2020-01-02T03:04:05-14:00", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, -14 * 3600)},
      {"2020-01-02T03:04:05+05:45", VeskTime::Date(2020, 1, 2, 3, 4, 5, 0, 5 * 3600 + 45 * 60)},
      {"2020-12-31T24:00:00+03:00", VeskTime::Date(2021, 1, 1, 0, 0, 0, 0, kMsk)},
      {"2020-02-28T24:00:00.000Z", VeskTime::Date(2020, 2, 29, 0, 0, 0, 0, 0)},
      {"2020-02-29T23:59:59.999999999-01:00", VeskTime::Date(2020, 2, 29, 23, 59, 59, 999999999, -3600)},
      {"0000-01-01T00:00:00Z", VeskTime::Date(0, 1, 1, 0, 0, 0, 0, 0)},
      {"9999-12-31T23:59:59+14:00", VeskTime::Date(9999, 12, 31, 23, 59, 59, 0, 14 * 3600)},
  };
  for (const Case& c : cases) {
    Result<VeskTime> r = VeskTime::ParseXML(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().Text();
    EXPECT_TRUE(*r == c.want) << c.text << " read as " << r->String();
  }
  // What the gateway writes stays the service form, whatever form was read.
  EXPECT_EQ(VeskTime::ParseXML("2020-01-02T03:04:05.75Z")->String(), "2020-01-02T03:04:05+00:00");
  EXPECT_EQ(Json(*VeskTime::ParseXML("2020-01-02T03:04:05.5+03:00")), "2020-01-02T03:04:05.5+03:00");
}

TEST(VeskTime, XmlRefusesWhatTheSchemaRefuses) {
  const std::string refused[] = {
      "",
      " \n ",
      "2020-01-02T3:04:05Z",         // one-digit hour
      "2020-1-02T03:04:05Z",         // one-digit month
      "20-01-02T03:04:05Z",          // two-digit year
      "2020-01-02 03:04:05Z",        // blank for T
      "2020-01-02t03:04:05Z",        // lower-case t
      "2020-01-02T03:04Z",           // no seconds
      "2020-01-02T03:04:05.Z",       // dot without digits
      "2020-01-02T03:04:05z",        // lower-case z
      "2020-01-02T03:04:05+0300",    // offset without colon
      "2020-01-02T03:04:05+3:00",    // one-digit offset hour
      "2020-01-02T03:04:05+14:01",   // beyond +14:00
      "2020-01-02T03:04:05-15:00",   // beyond -14:00
      "2020-01-02T03:04:05+03:60",   // offset minutes out of range
      "2020-01-02T03:04:05Z+03:00",  // two zones
      "2020-01-02T03:04:05+03:00 x", // text after the value
      "2020-01-02T03:04:05 Z",       // blank inside
      "2020-13-02T03:04:05Z",
      "2020-00-02T03:04:05Z",
      "2020-01-32T03:04:05Z",
      "2021-02-29T03:04:05Z",
      "2020-01-02T24:04:05Z",        // 24 only as 24:00:00
      "2020-01-02T24:00:00.5Z",
      "2020-01-02T24:00:00.0000000001Z",
      "2020-01-02T25:00:00Z",
      "2020-01-02T03:60:05Z",
      "2020-01-02T03:04:60Z",        // no leap seconds
      "-0001-01-02T03:04:05Z",       // years the stored form cannot hold
      "10000-01-02T03:04:05Z",
      "9999-12-31T24:00:00Z",
      "+2020-01-02T03:04:05Z",
  };
  for (const std::string& text : refused) {
    Result<VeskTime> r = VeskTime::ParseXML(text);
    EXPECT_FALSE(r.ok()) << text << " read as " << r->String();
  }
  // The offending text is named, cut when it is long.
  Result<VeskTime> longer = VeskTime::ParseXML(std::string(1000, '7'));
  ASSERT_FALSE(longer.ok());
  EXPECT_LT(longer.error().Text().size(), 200u) << longer.error().Text();
  EXPECT_NE(longer.error().Text().find(std::string(64, '7') + "..."), std::string::npos) << longer.error().Text();
}

TEST(VeskTime, ServiceFormReaderTakesOnlyWhatTheGatewayWrites) {
  // Only the form String writes is accepted: an explicit ±hh:mm offset, with no Z, no missing zone
  // and no leading blank.
  EXPECT_TRUE(VeskTime::ParseService("2020-01-02T03:04:05+03:00").ok());
  for (std::string bad : {"2020-01-02T03:04:05Z", "2020-01-02T03:04:05", " 2020-01-02T03:04:05+03:00"}) {
    EXPECT_FALSE(VeskTime::ParseService(bad).ok()) << bad;
  }
}

TEST(VeskTime, JsonReadingRoundTrips) {
  // Each text comes back unchanged through the JSON form, including the zero value and a
  // one-nanosecond fraction.
  for (std::string text : {"2020-03-05T14:07:09.75+03:00", "0001-01-01T00:00:00Z", "1999-12-31T23:59:59.000000001-11:45"}) {
    Result<VeskTime> r = VeskTime::ParseRFC3339(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(Json(*r), text);
  }
  EXPECT_TRUE(VeskTime::ParseRFC3339("0001-01-01T00:00:00Z")->IsZero());
  for (std::string bad : {"2020-03-05 14:07:09Z", "2020-03-05T14:07:09", "2020-03-05T14:07:09+0300",
                          "2020-3-05T14:07:09Z", "2020-03-05T14:07:09.Z", "x"}) {
    EXPECT_FALSE(VeskTime::ParseRFC3339(bad).ok()) << bad;
  }
}

TEST(VeskTime, CalendarArithmeticRollsOverflowingDays) {
  VeskTime jan31 = VeskTime::Date(2021, 1, 31, 10, 0, 0, 0, 3 * 3600);
  // Day overflow rolls forward: January 31 plus one month is February 31, which is 3 days past
  // February 28, 2021, so March 3. In 2020, February has 29 days, so the result is March 2.
  EXPECT_EQ(jan31.AddDate(0, 1, 0).String(), "2021-03-03T10:00:00+03:00");
  EXPECT_EQ(VeskTime::Date(2020, 1, 31, 10, 0, 0, 0, 0).AddDate(0, 1, 0).String(), "2020-03-02T10:00:00+00:00");
  // February 29, 2020 minus ten years is February 29, 2010, which rolls to March 1.
  EXPECT_EQ(VeskTime::Date(2020, 2, 29, 8, 0, 0, 0, 0).AddDate(-10, 0, 0).String(), "2010-03-01T08:00:00+00:00");
  EXPECT_EQ(VeskTime::Date(2026, 12, 14, 10, 0, 0, 0, 0).AddDate(0, -1, 0).String(), "2026-11-14T10:00:00+00:00");
  // March 31 minus one month is February 31, 2021, which rolls to March 3.
  EXPECT_EQ(VeskTime::Date(2021, 3, 31, 0, 0, 0, 0, 0).AddDate(0, -1, 0).String(), "2021-03-03T00:00:00+00:00");
  // Adding 13 months to December 2026 carries the year twice, to January 2028.
  EXPECT_EQ(VeskTime::Date(2026, 12, 14, 10, 0, 0, 0, 0).AddDate(0, 13, 0).String(), "2028-01-14T10:00:00+00:00");
}

TEST(VeskTime, ComparesInstantsAcrossOffsets) {
  // 12:00 at +03:00 is 09:00Z, so it is before 10:00Z despite the larger clock hour.
  VeskTime a = VeskTime::Date(2020, 1, 1, 12, 0, 0, 0, 3 * 3600);  // 09:00Z
  VeskTime b = VeskTime::Date(2020, 1, 1, 10, 0, 0, 0, 0);         // 10:00Z
  EXPECT_TRUE(a.Before(b));
  EXPECT_TRUE(b.After(a));
  EXPECT_TRUE(a.Equal(VeskTime::Date(2020, 1, 1, 9, 0, 0, 0, 0)));
  // Before is strict, so an instant is not before itself.
  EXPECT_FALSE(a.Before(a));
}

TEST(VeskDates, DisplayTexts) {
  // The fields are year, month, day and hour, written DD-MM-YYYY. A nonzero hour adds a prefix, a
  // zero month or day shows as 01, out-of-range values are written as given, and year 0 gives
  // empty text.
  EXPECT_EQ((VeskDateYearMonthDay{2020, 3, 5, 0}).String(), "05-03-2020");
  EXPECT_EQ((VeskDateYearMonthDay{2020, 12, 25, 14}).String(), "14ч 25-12-2020");
  EXPECT_EQ((VeskDateYearMonthDay{2020, 0, 0, 0}).String(), "01-01-2020");
  EXPECT_EQ((VeskDateYearMonthDay{2020, 13, 32, 0}).String(), "32-13-2020");
  EXPECT_EQ((VeskDateYearMonthDay{0, 5, 5, 5}).String(), "");

  VeskDateFirstSecond both{{2020, 1, 2, 0}, {2021, 3, 4, 0}, ""};
  // String(false) gives the second date when it is set and String(true) gives the first. A
  // non-empty InformalDate replaces the false form, and with no second date both forms give the
  // first.
  EXPECT_EQ(both.String(false), "04-03-2021");
  EXPECT_EQ(both.String(true), "02-01-2020");
  VeskDateFirstSecond informal = both;
  informal.InformalDate = "весна 2020";
  EXPECT_EQ(informal.String(false), "весна 2020");
  VeskDateFirstSecond first{{2020, 1, 2, 0}, {}, ""};
  EXPECT_EQ(first.String(false), "02-01-2020");
  EXPECT_EQ(first.String(true), "02-01-2020");
}

}  // namespace
}  // namespace vesk::models
