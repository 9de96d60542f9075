// The written byte form: text escapes, number forms, record layout, null
// lists, map order, times, and the enumerations document.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/application.h"
#include "json/encode.h"
#include "json/json.h"
#include "models/records.h"

namespace vesk::json {
namespace {

using models::VeskTime;

// Marshals any value and returns its text, flagging a test failure if Marshal reports an error.
std::string Written(const auto& v) {
  auto r = Marshal(v);
  EXPECT_TRUE(r.ok()) << r.error().Text();
  return *r;
}

struct TextCase {
  const char* name;
  std::string in;
  std::string out;  // without the quotes
};

TEST(WriteText, Escapes) {
  const TextCase cases[] = {
      {"markup", "<a>&", R"(\u003ca\u003e\u0026)"},
      {"quote and backslash", "say \"hi\" \\", R"(say \"hi\" \\)"},
      {"short forms", "a\nb\rc\td", R"(a\nb\rc\td)"},
      {"other controls in lower-case hex", std::string("\x00\x01\x08\x0c\x1f", 5), R"(\u0000\u0001\u0008\u000c\u001f)"},
      {"DEL and slash as is", "\x7f/", "\x7f/"},
      {"Cyrillic as is", "Автомобильный ёж", "Автомобильный ёж"},
      {"four-byte character as is", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"line and paragraph separators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
      {"near the separators as is", "\u2027\u202a", "\u2027\u202a"},
      {"escapes within a run of letters", "ж\u2028ж\xffж", "ж\\u2028ж\uFFFDж"},
      {"stray byte", "a\xffz", "a\uFFFDz"},
      {"stray continuation", "\x80", "\uFFFD"},
      {"truncated sequence, one per byte", "\xE2\x82z", "\uFFFD\uFFFDz"},
      {"truncated at the end", "\xD0", "\uFFFD"},
      {"overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.in), "\"" + c.out + "\"") << c.name;
  }
}

// Each repeat of the pattern is k + 10 bytes: ж 2, € 3, the stray byte 1, < 1 and U+2028 3. As k
// runs from 0 to 39, the special bytes land at a different offset on each pass. Repeats continue
// until the text reaches at least 9000 bytes.
TEST(WriteText, LongTextsAtEveryAlignment) {
  // Texts long enough to be written in several pieces, with multi-byte
  // characters, escapes and invalid bytes falling at every offset of a piece
  // and across piece boundaries.
  for (int k = 0; k < 40; ++k) {
    const std::string plain(k, 'a');
    std::string in, want;
    while (in.size() < 9000) {
      in += plain + "ж€\xff<\u2028";
      want += plain + "ж€\uFFFD\\u003c\\u2028";
    }
    EXPECT_EQ(Written(in), "\"" + want + "\"") << k;
  }
}

struct NumberCase {
  float in;
  const char* out;
};

// Each float is written as the shortest decimal that reads back to the same float. Magnitudes from
// 1e-6 up to 1e20 are written in plain form; outside that range an exponent is used. A positive
// exponent carries "+", and no exponent has a leading zero. -0 keeps its sign.
TEST(WriteNumber, ShortestFormThatReadsBack) {
  const float belowMicro = std::nextafter(1e-6f, 0.0f);
  const NumberCase cases[] = {
      {0.1f, "0.1"},
      {12.5f, "12.5"},
      {-1.25f, "-1.25"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456790"},  // the float is 123456792; 123456790 is shorter and reads back
      {1e20f, "100000000000000000000"},
      {1e21f, "1e+21"},
      {3.4028235e38f, "3.4028235e+38"},
      {1e-6f, "0.000001"},
      {belowMicro, "9.999999e-7"},
      {1e-7f, "1e-7"},
      {2.5e-10f, "2.5e-10"},
      {1e-45f, "1e-45"},
      {-2.5e-10f, "-2.5e-10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Written(c.in), c.out) << c.out;
  }
}

// NaN and both infinities fail the whole Marshal. The output string keeps exactly what it held
// before, so no partial record is left behind. The error text names the value, for example "NaN"
// or "-Inf".
TEST(WriteNumber, NonFiniteFailsTheWholeWrite) {
  const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
  for (float f : cases) {
    models::StockEntry e;
    e.Batch.Volume = f;
    std::string out = "kept";
    const Error err = Marshal(e, out);
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(out, "kept");
  }
  EXPECT_EQ(Marshal(std::numeric_limits<float>::quiet_NaN()).error().Text(), "json: unsupported value: NaN");
  EXPECT_EQ(Marshal(-std::numeric_limits<float>::infinity()).error().Text(), "json: unsupported value: -Inf");
}

// A default StockEntry lists its fields in declaration order. Zero numbers are written as 0, empty
// strings as "", zero times as 0001-01-01T00:00:00Z, and absent lists or records as null.
TEST(WriteRecord, FreshStockEntry) {
  const std::string ymd = R"({"Year":0,"Month":0,"Day":0,"Hour":0})";
  const std::string date = R"({"FirstDate":)" + ymd + R"(,"SecondDate":)" + ymd + R"(,"InformalDate":""})";
  const std::string ug = R"({"UUID":"","GUID":""})";
  const std::string ugn = R"({"UUID":"","GUID":"","Name":""})";
  const std::string batch =
      R"({"ProductType":"","Product":)" + ug + R"(,"SubProduct":)" + ug +
      R"(,"ProductItem":{"UUID":"","GUID":"","Name":"","GlobalId":"","Code":"","Packaging":{"PackagingType":{"UUID":"","GUID":"","Name":"","GlobalID":""},"Quantity":0,"Volume":0,"Unit":)" +
      ugn + R"(}},"Volume":0,"Unit":)" + ug + R"(,"DateOfProduction":)" + date + R"(,"ExpiryDate":)" + date +
      R"(,"BatchID":null,"Perishable":false,"Origin":{"ProductItem":{"UUID":"","GUID":"","Name":"","GlobalId":"","Code":""},"Country":)" +
      ugn + R"(,"Producer":null},"LowGradeCargo":false,"PackageList":{"Package":null},"Owner":)" + ug + "}";
  const std::string want =
      R"({"EnterpriseGUID":"","ExpiryDate":"","DateOfProduction":"","UUID":"","GUID":"","Active":false,"Last":false,"Status":0,"CreateDate":"0001-01-01T00:00:00Z","UpdateDate":"0001-01-01T00:00:00Z","EntryNumber":"","Batch":)" +
      batch + R"(,"VetDocument":{"UUID":""}})";
  EXPECT_EQ(Written(models::StockEntry{}), want);
}

// The embedded record's fields, UUID through UpdateDate, are written inline at the embedding's
// place, before Purpose's own Name, Previous and Next.
TEST(WriteRecord, EmbeddedFieldsStandAtTheEmbeddingsPlace) {
  models::Purpose p;
  p.GUID = "g";
  p.Next = "n";
  EXPECT_EQ(Written(p),
            R"({"UUID":"","GUID":"g","Active":false,"Last":false,"Status":"","CreateDate":"0001-01-01T00:00:00Z",)"
            R"("UpdateDate":"0001-01-01T00:00:00Z","Name":"","Previous":"","Next":"n"})");
}

// An absent list is written as null and read back as absent, so a second write gives the same
// bytes. Once emplaced, the same empty list is written as [].
TEST(WriteRecord, AbsentListIsNullAndStaysNullThroughAReadBack) {
  models::VetDocument d;
  const std::string first = Written(d);
  EXPECT_NE(first.find(R"("ReferencedDocuments":null)"), std::string::npos);
  models::VetDocument back;
  ASSERT_TRUE(Unmarshal(first, back).ok());
  EXPECT_FALSE(back.ReferencedDocuments.has_value());
  EXPECT_EQ(Written(back), first);

  d.ReferencedDocuments.emplace();
  EXPECT_NE(Written(d).find(R"("ReferencedDocuments":[])"), std::string::npos);
}

// Map entries are written in byte order of their keys, so "a-ent" comes before "b-ent" although it
// was inserted second.
TEST(WriteRecord, MapKeysInByteOrder) {
  models::MyBusinessEntity m;
  m.GUID = "own";
  m.Enterprises.emplace();
  (*m.Enterprises)["b-ent"].GUID = "b-ent";
  (*m.Enterprises)["a-ent"].GUID = "a-ent";
  const std::string ent = R"(","AddressView":"","Name":"","LockGetIncomingVD":false,"LockGetStockEntry":false,)"
                          R"("TotalIncomingVD":0,"TotalStockEntries":0})";
  EXPECT_EQ(Written(m), R"({"SyncTime":"0001-01-01T00:00:00Z","GUID":"own","Enterprises":{"a-ent":{"GUID":"a-ent)" +
                            ent + R"(,"b-ent":{"GUID":"b-ent)" + ent + "}}");
}

// Trailing zeros of the fraction are dropped: 750000000 ns is written as .75, and the offset as
// +03:00.
TEST(WriteRecord, Times) {
  EXPECT_EQ(Written(VeskTime()), R"("0001-01-01T00:00:00Z")");
  EXPECT_EQ(Written(VeskTime::Date(2020, 3, 5, 14, 7, 9, 750000000, 3 * 3600)), R"("2020-03-05T14:07:09.75+03:00")");

  models::Application a;
  a.Id = "id";
  // Year 10000 does not fit the four-digit year, so Marshal fails. ToJSONbytes then gives an empty
  // string; otherwise it gives the same bytes as Marshal, starting with Id and then Type.
  a.RcvDate = VeskTime::Date(10000, 1, 1, 0, 0, 0, 0, 0);
  EXPECT_FALSE(Marshal(a).ok());
  EXPECT_EQ(ToJSONbytes(a), "");
  a.RcvDate = VeskTime();
  EXPECT_EQ(ToJSONbytes(a), *Marshal(a));
  EXPECT_EQ(ToJSONbytes(a).substr(0, 16), R"({"Id":"id","Type)");
}

// An absent optional at the top level is written as null. An emplaced but empty map is written as
// {}. An empty vector is written as [], not null. A filled OwnBusinessEntity is written exactly
// like the record it holds.
TEST(WriteTopLevel, TheShapesTheServiceAnswersWith) {
  EXPECT_EQ(Written(std::string("ok")), R"("ok")");
  EXPECT_EQ(Written(OwnBusinessEntity()), "null");
  EXPECT_EQ(Written(MyEnterprises()), "null");
  EXPECT_EQ(Written(MyEnterprises(std::in_place)), "{}");
  EXPECT_EQ(Written(Enterprises()), "null");
  EXPECT_EQ(Written(std::vector<models::Application>()), "[]");
  EXPECT_EQ(Written(std::vector<std::string>{"a", "<"}), R"(["a","\u003c"])");
  models::RunLevel r;
  // A default RunLevel ends with a nested record's Discrepancy as null, then its own Enterprise as
  // null.
  EXPECT_NE(Written(r).find(R"("Discrepancy":null},"Enterprise":null})"), std::string::npos);
  models::MyBusinessEntity own;
  own.GUID = "g";
  EXPECT_EQ(Written(OwnBusinessEntity(own)), Written(own));
}

// The integer keys of both maps are written as text in byte order, so "10" through "19" come
// between "1" and "2". Cyrillic text passes unescaped.
TEST(WriteEnums, TheDocumentByteForByte) {
  const std::string want =
      R"j({"TransportTypes":{"1":"Автомобильный","2":"Железнодорожный","3":"Авиатранспортный",)j"
      R"j("4":"Морской (контейнер)","5":"Морской (трюм)","6":"Речной","7":"Перегон (скота)"},)j"
      R"j("DocumentTypes":{"1":"Товарно-транспортная накладная",)j"
      R"j("10":"ТОРГ-13",)j"
      R"j("11":"Ветеринарный сертификат на перемещение внутри РФ",)j"
      R"j("12":"Ветеринарный сертификат третьих стран на ввоз продукции на территорию РФ",)j"
      R"j("13":"Ветеринарный сертификат страны ТС на ввоз продукции на территорию РФ",)j"
      R"j("14":"Ветеринарный сертификат РФ на вывоз продукции на территорию стран ТС",)j"
      R"j("15":"Ветеринарный сертификат РФ на вывоз продукции на территорию третьих стран",)j"
      R"j("16":"Заказ",)j"
      R"j("17":"Паспорт гражданина РФ",)j"
      R"j("18":"Паспорт иностранного гражданина",)j"
      R"j("19":"Паспорт гражданина Республики Казахстан",)j"
      R"j("2":"Коносамент",)j"
      R"j("20":"Паспорт гражданина Республики Беларусь",)j"
      R"j("21":"Паспорт гражданина Республики Армения",)j"
      R"j("22":"Паспорт гражданина Республики Киргизия",)j"
      R"j("23":"(v2.1) УПД",)j"
      R"j("24":"(v2.1) Электронный ветеринарный производственный сертификат",)j"
      R"j("3":"CMR",)j"
      R"j("4":"Авианакладная",)j"
      R"j("5":"Транспортная накладная",)j"
      R"j("6":"ТОРГ-12",)j"
      R"j("7":"Разрешение Россельхознадзора на ввоз/вывоз/транзит подконтрольной продукции",)j"
      R"j("8":"Разрешение ветеринарного управления субъекта страны ТС на ввоз продукции",)j"
      R"j("9":"Акт отбора пробы на исследование"},)j"
      R"j("VetInspectionResults":["UNSUPERVISED","CORRESPONDS","MISMATCH"]})j";
  EXPECT_EQ(Written(models::Enums()), want);
}

// Marshal with an output argument appends after the "[" that was already there.
TEST(WriteAppend, AppendsToWhatIsThere) {
  std::string out = "[";
  ASSERT_TRUE(Marshal(std::string("a"), out).ok());
  EXPECT_EQ(out, R"([")" "a\"");
}

// A listing sized up front from the stored bytes must not move: a move
// near the end of a large answer holds it three times over.
TEST(WriteArray, AnExpectedArrayIsWrittenWhereItWasReserved) {
  std::vector<std::string> items;
  for (int i = 0; i < 50; ++i) items.push_back(std::string(static_cast<size_t>(1000 + 97 * i), 'x'));
  size_t bytes = 0;
  // The writer adds 50 × 2 quotes, 49 commas and 2 brackets, which is bytes + 1; the newline added
  // below makes bytes + 2.
  for (const std::string& s : items) bytes += s.size() + 3;  // the quotes and a separator
  std::string out;
  ArrayWriter<std::string> array(out);
  // Expect is called before any Add. For data() to stay put through all 50 adds and the newline,
  // the room it reserves must cover at least bytes + 2.
  array.Expect(bytes);
  const char* where = out.data();
  for (const std::string& s : items) ASSERT_TRUE(array.Add(s).ok());
  array.Close();
  out += '\n';
  EXPECT_EQ(out.data(), where);
  EXPECT_EQ(out.size(), bytes + 2);
  EXPECT_EQ(out.substr(0, 4), "[\"xx");
}

}  // namespace
}  // namespace vesk::json
