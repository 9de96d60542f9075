// The reader's rules: key matching, null, kinds, ranges, lists and maps,
// times, text validity and syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "json/json.h"
#include "models/records.h"

namespace vesk::json {
namespace {

using models::RunLevelSettings;
using models::VeskTime;

// Reads text into v, which starts as a default T or as the given value, and flags a test failure
// if Unmarshal errs. The value is returned even then, so the caller's own checks still run.
template <class T>
T Read(std::string_view text, T v = T{}) {
  const Error e = Unmarshal(text, v);
  EXPECT_TRUE(e.ok()) << text << ": " << e.Text();
  return v;
}

// Returns the error text of a read that must fail; a read that succeeds instead is flagged by the
// check.
template <class T>
std::string Failure(std::string_view text, T v = T{}) {
  const Error e = Unmarshal(text, v);
  EXPECT_FALSE(e.ok()) << text;
  return e.Text();
}

// "catalogcount" and "VDCOUNT" match their fields ignoring case, while "WorkerPause" matches
// exactly.
TEST(ReadKeys, ExactOrIgnoringCaseEmbeddedAtTheOuterLevelUnknownSkipped) {
  const auto s = Read<RunLevelSettings>(R"({"catalogcount":5,"VDCOUNT":7,"WorkerPause":9})");
  EXPECT_EQ(s.CatalogCount, 5);
  EXPECT_EQ(s.VDCount, 7);
  EXPECT_EQ(s.WorkerPause, 9);

  // UUID and GUID of the embedded record are matched at the outer level. The object under the key
  // "UUIDGUID" is skipped like any unknown key, however deeply nested, so "no" never reaches UUID.
  const auto e = Read<models::StockEntry>(
      R"({"uuid":"u","GUID":"g","Unknown":{"deep":[1,{"x":[null,true]}],"s":"t"},"UUIDGUID":{"UUID":"no"},"status":3})");
  EXPECT_EQ(e.UUID, "u");
  EXPECT_EQ(e.GUID, "g");
  EXPECT_EQ(e.Status, 3);

  // Keys in any order, and the same key twice: the later wins.
  const auto a = Read<models::Application>(R"({"Offset":1,"Id":"first","Total":2,"Id":"second"})");
  EXPECT_EQ(a.Id, "second");
  EXPECT_EQ(a.Offset, 1);
  EXPECT_EQ(a.Total, 2);
}

// A JSON null leaves a plain field as it was, whether int, string, bool, time or nested record. It
// clears a field held as an optional list, map or record.
TEST(ReadNull, LeavesScalarsAndRecordsMakesListsAndMapsAbsent) {
  RunLevelSettings s;
  s.CatalogCount = 300;
  s.VetInspectionResult = "UNSUPERVISED";
  s.RemoveCompletedApplications = true;
  s.VDEndDate = VeskTime::Date(2021, 1, 2, 3, 4, 5, 0, 0);
  s.Transports.emplace(1);
  s.Discrepancy.emplace();
  // Every field starts out set, so a null that reset one would show.
  const auto r = Read(
      R"({"CatalogCount":null,"VetInspectionResult":null,"RemoveCompletedApplications":null,"VDEndDate":null,)"
      R"("Transports":null,"Discrepancy":null})",
      s);
  EXPECT_EQ(r.CatalogCount, 300);
  EXPECT_EQ(r.VetInspectionResult, "UNSUPERVISED");
  EXPECT_TRUE(r.RemoveCompletedApplications);
  EXPECT_EQ(r.VDEndDate, s.VDEndDate);
  EXPECT_FALSE(r.Transports.has_value());
  EXPECT_FALSE(r.Discrepancy.has_value());

  models::StockEntry e;
  e.Batch.Volume = 2.5f;
  e.Batch.ProductType = "p";
  // Batch is a plain nested record, so null keeps both of its fields instead of resetting them to
  // defaults.
  const auto f = Read(R"({"Batch":null})", e);
  EXPECT_EQ(f.Batch.Volume, 2.5f);
  EXPECT_EQ(f.Batch.ProductType, "p");

  models::MyBusinessEntity m;
  m.Enterprises.emplace();
  EXPECT_FALSE(Read(R"({"Enterprises":null})", m).Enterprises.has_value());
  // OwnBusinessEntity holds an optional record. A top-level null clears it even though it starts
  // with a value, and an object fills it; here the lower-case "guid" still matches GUID.
  EXPECT_FALSE(Read<OwnBusinessEntity>("null", models::MyBusinessEntity{}).has_value());
  EXPECT_EQ(Read<OwnBusinessEntity>(R"({"guid":"g"})")->GUID, "g");
}

// Error texts follow the form "json: cannot unmarshal <kind> into field <Record>.<path> of type
// <type>". A number is quoted as written, while other kinds are named only by kind. A mismatch at
// the top level says "into value of type" instead.
TEST(ReadKinds, WrongKindFailsNamingFieldAndType) {
  struct Case {
    const char* json;
    const char* error;
  };
  // 1.5e1 equals 15 and 1e2 equals 100, yet both fail: an int32 field takes only a literal with no
  // fraction or exponent. The VDEndDate month 13 case adds the time parser's detail after a colon.
  const Case cases[] = {
      {R"({"CatalogCount":"5"})",
       "json: cannot unmarshal string into field RunLevelSettings.CatalogCount of type int32"},
      {R"({"CatalogCount":1.5})",
       "json: cannot unmarshal number 1.5 into field RunLevelSettings.CatalogCount of type int32"},
      {R"({"CatalogCount":1.5e1})",
       "json: cannot unmarshal number 1.5e1 into field RunLevelSettings.CatalogCount of type int32"},
      {R"({"CatalogCount":1e2})",
       "json: cannot unmarshal number 1e2 into field RunLevelSettings.CatalogCount of type int32"},
      {R"({"CatalogCount":true})", "json: cannot unmarshal bool into field RunLevelSettings.CatalogCount of type int32"},
      {R"({"JournalStartDate":{}})",
       "json: cannot unmarshal object into field RunLevelSettings.JournalStartDate of type string"},
      {R"({"JournalStartDate":5})",
       "json: cannot unmarshal number 5 into field RunLevelSettings.JournalStartDate of type string"},
      {R"({"ExpiryDateAsFirstDate":"true"})",
       "json: cannot unmarshal string into field RunLevelSettings.ExpiryDateAsFirstDate of type bool"},
      {R"({"Transports":{}})",
       "json: cannot unmarshal object into field RunLevelSettings.Transports of type []TransportInfo"},
      {R"({"Transports":[{"TransportNumber":[]}]})",
       "json: cannot unmarshal array into field RunLevelSettings.Transports.TransportNumber of type TransportNumber"},
      {R"({"Purposes":[{"Active":0}]})",
       "json: cannot unmarshal number 0 into field RunLevelSettings.Purposes.Active of type bool"},
      {R"({"VDEndDate":17})", "json: cannot unmarshal number 17 into field RunLevelSettings.VDEndDate of type VeskTime"},
      {R"({"VDEndDate":"2020-13-01T00:00:00Z"})",
       "json: cannot unmarshal string into field RunLevelSettings.VDEndDate of type VeskTime: parsing time "
       "\"2020-13-01T00:00:00Z\": month out of range"},
      {"[]", "json: cannot unmarshal array into value of type RunLevelSettings"},
      {R"("s")", "json: cannot unmarshal string into value of type RunLevelSettings"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Failure<RunLevelSettings>(c.json), c.error);
  }
  // Each nested record adds its field name to the path, which starts at the name of the outer
  // record.
  EXPECT_EQ(Failure<models::VetDocument>(R"({"StatusChange":{"SpecifiedPerson":{"FIO":1}}})"),
            "json: cannot unmarshal number 1 into field VetDocument.StatusChange.SpecifiedPerson.FIO of type string");
  EXPECT_EQ(Failure<models::VetDocument>(R"({"Authentication":"x"})"),
            "json: cannot unmarshal string into field VetDocument.Authentication of type object");
  // Through a list the path has no index: it starts at the element's record name, here
  // Application.Attempts.
  EXPECT_EQ(Failure<std::vector<models::Application>>(R"([{"Attempts":"1"}])"),
            "json: cannot unmarshal string into field Application.Attempts of type int32");
  // An element of a list of strings has no field name, so it is reported as "value of type
  // string". A whole value of the wrong kind names the list type []string.
  EXPECT_EQ(Failure<std::vector<std::string>>("[1]"), "json: cannot unmarshal number 1 into value of type string");
  EXPECT_EQ(Failure<std::vector<std::string>>(R"({"a":"b"})"),
            "json: cannot unmarshal object into value of type []string");
}

// int32 takes -2147483648 through 2147483647. The expected minimum is written as -2147483647 - 1
// because 2147483648 does not fit an int literal. Each out-of-range number fails with the same
// text as a wrong kind, quoting the number as written.
TEST(ReadNumbers, IntegersIn32BitsFloatsInFloatRange) {
  EXPECT_EQ(Read<RunLevelSettings>(R"({"CatalogCount":2147483647})").CatalogCount, 2147483647);
  EXPECT_EQ(Read<RunLevelSettings>(R"({"CatalogCount":-2147483648})").CatalogCount, -2147483647 - 1);
  EXPECT_EQ(Read<RunLevelSettings>(R"({"CatalogCount":-0})").CatalogCount, 0);
  for (const char* n : {"2147483648", "-2147483649", "18446744073709551616", "1e40"}) {
    EXPECT_EQ(Failure<RunLevelSettings>(std::string(R"({"CatalogCount":)") + n + "}"),
              std::string("json: cannot unmarshal number ") + n +
                  " into field RunLevelSettings.CatalogCount of type int32");
  }

  // A number rounds to the nearest float. 123456790 and 123456789 both become the float 123456792,
  // so the two compare equal.
  EXPECT_EQ(Read<float>("0.1"), 0.1f);
  EXPECT_EQ(Read<float>("123456790"), 123456789.0f);
  EXPECT_EQ(Read<float>("3.4028235e38"), 3.4028235e38f);
  EXPECT_EQ(Read<float>("1e-45"), 1e-45f);
  // 1e-45 still reads as a denormal float. 1e-50 underflows to zero, and the next line shows that
  // its negative keeps the sign bit.
  EXPECT_EQ(Read<float>("1e-50"), 0.0f);  // too small for a float: zero
  EXPECT_TRUE(std::signbit(Read<float>("-1e-50")));
  // A fraction with many leading zeros is combined with its exponent before rounding, giving
  // exactly 100000.
  EXPECT_EQ(Read<float>("0.0000000000000000000000000000000000000000000000000000001e60"), 100000.0f);
  // Each of these numbers lies beyond the float range, so it fails instead of becoming infinity.
  for (const char* n : {"3.5e38", "-1e39", "1e400", "340282356779733661637539395458142568448"}) {
    EXPECT_EQ(Failure<float>(n), std::string("json: cannot unmarshal number ") + n + " into value of type float32");
  }
}

// Times are RFC 3339 strings. The +03:00 offset is kept as 3 * 3600 = 10800 seconds, and the
// fraction .75 as 750000000 nanoseconds. The zero time 0001-01-01T00:00:00Z equals a default
// VeskTime.
TEST(ReadTime, RFC3339OrNull) {
  const auto s = Read<RunLevelSettings>(R"({"VDEndDate":"2020-03-05T14:07:09.75+03:00","JournalEndTime":"0001-01-01T00:00:00Z"})");
  EXPECT_EQ(s.VDEndDate, VeskTime::Date(2020, 3, 5, 14, 7, 9, 750000000, 3 * 3600));
  EXPECT_EQ(s.JournalEndTime, VeskTime());
  // A space in place of the T separator fails, and the error text includes "parsing time".
  EXPECT_NE(Failure<VeskTime>(R"("2020-03-05 14:07:09Z")").find("parsing time"), std::string::npos);
}

// An array replaces the whole list. New elements start from defaults, so element 0 keeps neither
// "old" value even though a list already stood there.
TEST(ReadLists, AnArrayReplacesTheListWithFreshElements) {
  RunLevelSettings s;
  s.Transports.emplace(2);
  (*s.Transports)[0].TransportType = "old";
  (*s.Transports)[0].TransportNumber.ShipName = "old ship";
  const auto r = Read(R"({"Transports":[{"TransportNumber":{"VehicleNumber":"A1"}}]})", s);
  ASSERT_EQ(r.Transports->size(), 1u);
  EXPECT_EQ((*r.Transports)[0].TransportType, "");
  EXPECT_EQ((*r.Transports)[0].TransportNumber.ShipName, "");
  EXPECT_EQ((*r.Transports)[0].TransportNumber.VehicleNumber, "A1");

  // [] gives a present, empty list, which is different from the absent list that null gives.
  const auto e = Read(R"({"Transports":[]})", s);
  ASSERT_TRUE(e.Transports.has_value());
  EXPECT_TRUE(e.Transports->empty());

  EXPECT_EQ(Read<std::vector<std::string>>(R"(["a","b"])", {"x", "y", "z"}), (std::vector<std::string>{"a", "b"}));
  // For a top-level vector, null leaves it empty.
  EXPECT_TRUE(Read<std::vector<std::string>>("null", {"x"}).empty());
}

// Keys of an int32 map are parsed as decimal integers. std::map then holds them in numeric order,
// -1, 2, 10, whatever order the text used.
TEST(ReadMaps, IntegerAndTextKeys) {
  const auto e = Read<models::EnumsType>(R"({"TransportTypes":{"10":"ten","2":"two","-1":"minus"}})");
  EXPECT_EQ(*e.TransportTypes, (std::map<int32_t, std::string>{{-1, "minus"}, {2, "two"}, {10, "ten"}}));
  EXPECT_FALSE(e.DocumentTypes.has_value());

  // A key is rejected if it is not a number, has a fraction, has a leading plus, lies beyond
  // int32, or is empty. The error quotes the key and names the map type.
  for (const char* key : {"x", "1.5", "+1", "2147483648", ""}) {
    EXPECT_EQ(Failure<models::EnumsType>(std::string(R"({"DocumentTypes":{")") + key + R"(":"v"}})"),
              std::string("json: cannot unmarshal key \"") + key +
                  "\" into field EnumsType.DocumentTypes of type map[int32]string");
  }

  // Entries are read into fresh values; entries the text does not name stay.
  models::MyBusinessEntity m;
  m.Enterprises.emplace();
  (*m.Enterprises)["a"].Name = "kept";
  (*m.Enterprises)["b"].Name = "replaced";
  // "b" is replaced by a fresh record, so its Name is cleared. "c":null still creates an entry
  // holding a default record.
  const auto r = Read(R"({"Enterprises":{"b":{"GUID":"b"},"c":null}})", m);
  EXPECT_EQ(r.Enterprises->at("a").Name, "kept");
  EXPECT_EQ(r.Enterprises->at("b").Name, "");
  EXPECT_EQ(r.Enterprises->at("b").GUID, "b");
  EXPECT_EQ(r.Enterprises->at("c").GUID, "");
}

// Standard escapes decode to their characters, and an escaped surrogate pair joins into one
// four-byte character.
TEST(ReadText, EscapesAndInvalidUTF8) {
  EXPECT_EQ(Read<std::string>(R"("\u003ca\u003e\u0026 \"\\\/\b\f\n\r\t")"), "<a>& \"\\/\b\f\n\r\t");
  EXPECT_EQ(Read<std::string>(R"("\ud83d\ude00 \u0416")"), "\xF0\x9F\x98\x80 Ж");
  // Each invalid byte becomes one U+FFFD, so the cut sequence \xE2\x82 gives two. The starting "x"
  // is replaced, not appended to.
  EXPECT_EQ(Read<std::string>("\"a\xff" "b\xE2\x82\"", "x"), "a\uFFFDb\uFFFD\uFFFD");
  // Map keys get the same replacement. The encoded surrogate \xED\xA0\x80 is three invalid bytes,
  // so it yields three U+FFFD.
  const auto m = Read<MyEnterprises>("{\"k\xC0\":{\"Name\":\"\xED\xA0\x80\"}}");
  EXPECT_EQ(m->begin()->first, "k\uFFFD");
  EXPECT_EQ(m->begin()->second.Name, "\uFFFD\uFFFD\uFFFD");
  // Boost.JSON refuses an escaped lone surrogate; so do we.
  std::string lone;
  EXPECT_FALSE(Unmarshal(R"("\ud800")", lone).ok());
}

// The input must hold exactly one value, with only white space around it. A syntax error gives the
// byte offset of the first bad byte. In {"CatalogCount":1} x the object fills offsets 0 to 17, the
// space is 18 and the x is 19.
TEST(ReadSyntax, OneValueAndNothingElse) {
  struct Case {
    std::string json;
    const char* error;
  };
  const Case cases[] = {
      {"", "json: unexpected end of JSON input"},
      {R"({"CatalogCount":1)", "json: unexpected end of JSON input"},
      {R"({"CatalogCount":1} x)", "json: syntax error at offset 19: data after the top-level value"},
      {R"({"CatalogCount":1}{})", "json: syntax error at offset 18: data after the top-level value"},
      {R"({"CatalogCount":1,})", "json: syntax error at offset 18: syntax error"},
      {R"({'a':1})", "json: syntax error at offset 1: syntax error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Failure<RunLevelSettings>(c.json), c.error) << c.json;
  }
  EXPECT_EQ(Read<RunLevelSettings>(" \n{ \"CatalogCount\" : 1 }\r\n\t").CatalogCount, 1);

  // The outer object plus 998 arrays is 999 levels and reads. The outer object plus 1000 arrays is
  // 1001 levels and fails as a syntax error.
  std::string deep = R"({"Unknown":)" + std::string(998, '[') + std::string(998, ']') + "}";
  Read<RunLevelSettings>(deep);
  deep = R"({"Unknown":)" + std::string(1000, '[') + std::string(1000, ']') + "}";
  EXPECT_NE(Failure<RunLevelSettings>(deep).find("json: syntax error"), std::string::npos);
}

}  // namespace
}  // namespace vesk::json
