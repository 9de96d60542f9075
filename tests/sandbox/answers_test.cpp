// The reference-data operations answered in-process and read back with the
// gateway's own decoder along the paths the gateway reads.
#include <gtest/gtest.h>

#include <map>

#include "sandbox/demo.h"
#include "sandbox/envelopes.h"
#include "sandbox/in_process.h"
#include "sandbox/generate.h"
#include "sandbox/identity.h"
#include "sandbox/operations.h"
#include "sandbox/time_form.h"
#include "xml/compare.h"
#include "xml/decode.h"

namespace vesk::sandbox::testing {
namespace {

using xml::testing::ExpectAllSet;
using xml::testing::ExpectSame;


class Answers : public ::testing::Test {
 protected:
  // Dataset seed 11 is fixed, so every test sees the same generated records unless it changes
  // data_.
  Answers() : data_(InitialDataset(11)) { AddReferenceOperations(ops_); }

  SoapReply Send(std::string_view path, const std::string& body) {
    // Each call copies data_ into a new shared dataset, so changes a test makes to data_ or
    // shaping_ apply from the next Send on.
    return AnswerOf(ops_, path, body, std::make_shared<const Dataset>(data_), "api-key", ahead_, desk_, shaping_);
  }

  template <class A>
  A Decode(const SoapReply& reply) {
    return DecodeAnswer<A>(reply);
  }

  template <class T>
  PageOf<T> Full(int count, int offset) {
    // Builds a full-list request from the record type's path names, sends it to that type's
    // service and keeps the List part of the decoded answer.
    return Decode<ListAnswer<T>>(Send(Paths<T>::kService, ListRequest(Paths<T>::kList, count, offset))).List;
  }
  template <class T>
  PageOf<T> Changes(int count, int offset, std::string_view since) {
    // Like Full, but sends a changes-list request starting at `since` and keeps the Changes part.
    return Decode<ListAnswer<T>>(Send(Paths<T>::kService, ChangesRequest(Paths<T>::kChanges, count, offset, since)))
        .Changes;
  }
  template <class T>
  T ByGuid(std::string_view guid) {
    return Decode<GuidAnswer<T>>(Send(Paths<T>::kService, GuidRequest(Paths<T>::kGuid, guid))).Record;
  }

  Operations ops_;
  Dataset data_;
  ReadAhead ahead_;
  Desk desk_;
  Shaping shaping_;
};

TEST_F(Answers, FullListPagesAtTheRequestedOffset) {
  // With 250 records, count 100 at offset 200 gives 50, and offsets 250 or 900 give none. Count 0
  // gives all 250, count 5000 at offset 10 gives 240, and Offset always repeats the request.
  data_.of(Catalog::kBusinessEntities).size = 250;
  struct Case {
    int count, offset;
    int want;
  };
  for (Case c : {Case{100, 0, 100}, Case{100, 100, 100}, Case{100, 200, 50}, Case{100, 250, 0}, Case{100, 900, 0},
                 Case{0, 0, 250}, Case{5000, 10, 240}, Case{1, 249, 1}}) {
    SCOPED_TRACE("count " + std::to_string(c.count) + " offset " + std::to_string(c.offset));
    const catalog::BusinessEntitiesList page = Full<models::BusinessEntity>(c.count, c.offset);
    EXPECT_EQ(page.Total, 250);
    EXPECT_EQ(page.Count, c.want);
    EXPECT_EQ(page.Offset, c.offset);
    ASSERT_EQ(Size(page), static_cast<std::size_t>(c.want));
    for (int i = 0; i < c.want; ++i) {
      // Page item i must be record offset + i of the catalog.
      EXPECT_EQ((*page.Items)[i].GUID, RecordGuid(data_, Catalog::kBusinessEntities, c.offset + i));
    }
  }
}

// A capped page keeps its true attributes; a lying one says what it is
// told and holds the records it is told to.
TEST_F(Answers, ListPagesBendAsTheShapingAsks) {
  data_.of(Catalog::kBusinessEntities).size = 250;
  // A cap of 40 trims a 100-record request to 40 items, while Total and Offset stay true.
  shaping_.cap = 40;
  catalog::BusinessEntitiesList page = Full<models::BusinessEntity>(100, 100);
  EXPECT_EQ(page.Total, 250);
  EXPECT_EQ(page.Count, 40);
  EXPECT_EQ(page.Offset, 100);
  ASSERT_EQ(Size(page), 40u);
  EXPECT_EQ((*page.Items)[0].GUID, RecordGuid(data_, Catalog::kBusinessEntities, 100));

  shaping_ = Shaping{};
  // The total, count, offset and records values set here are reported as given, so the page claims
  // a billion records, a count of 1 and offset 0 but carries no items.
  shaping_.total = 1'000'000'000;
  shaping_.count = 1;
  shaping_.offset = 0;
  shaping_.records = 0;
  page = Full<models::BusinessEntity>(100, 100);
  EXPECT_EQ(page.Total, 1'000'000'000);
  EXPECT_EQ(page.Count, 1);
  EXPECT_EQ(page.Offset, 0);
  EXPECT_EQ(Size(page), 0u);
}

TEST_F(Answers, TimesComeInTheFormAsked) {
  const auto in = [](std::string_view service, std::string_view form) {
    Result<models::VeskTime> t = models::VeskTime::ParseService(service);
    EXPECT_TRUE(t.ok()) << service;
    const std::optional<TimeForm> f = TimeFormByName(form);
    EXPECT_TRUE(f) << form;
    // Parses a time in service form and renders it in the named form, using the service form if
    // the name is unknown.
    return TimeText(*t, f.value_or(TimeForm::kService));
  };
  struct Case {
    std::string_view form, want;
  };
  for (const Case& c : {Case{"Z", "2024-06-01T07:00:00Z"}, Case{"zfraction", "2024-06-01T07:00:00.5Z"},
                        Case{"offset", "2024-06-01T04:30:00-02:30"},
                        Case{"fraction", "2024-06-01T10:00:00.1234567+03:00"}}) {
    // 10:00 at +03:00 is 07:00Z, and 04:30 at -02:30.
    EXPECT_EQ(in("2024-06-01T10:00:00+03:00", c.form), c.want) << c.form;
  }
  // Across midnight and a month's end.
  EXPECT_EQ(in("2024-03-01T01:00:00+03:00", "Z"), "2024-02-29T22:00:00Z");
}

// Fills every field of `into` that is empty with the value `from` has.
template <class T>
void FillGaps(T& into, const T& from) {
  // A list field is replaced whole when it is absent or empty.
  if constexpr (meta::is_list_v<T>) {
    if (!into || into->empty()) into = from;
  } else if constexpr (meta::Described<T>) {
    // A described type is handled field by field, and an embedded base through its own descriptor.
    meta::for_each(meta::descriptor<T>(), [&](const auto& d) {
      using D = std::remove_cvref_t<decltype(d)>;
      if constexpr (meta::is_field<D>::value) {
        FillGaps(d.get(into), d.get(from));
      } else if constexpr (meta::is_embed<D>::value) {
        FillGaps<typename D::base_type>(D::get(into), D::get(from));
      }
    });
  } else if (into == T{}) {
    into = from;
  }
}

template <class T>
class EveryCatalog : public Answers {};
using CatalogRecords = ::testing::Types<models::BusinessEntity, models::Enterprise, models::Country, models::Region,
                                        models::Unit, models::Purpose>;
TYPED_TEST_SUITE(EveryCatalog, CatalogRecords);

// What the sandbox writes, the gateway reads back field for field, and
// among the versions of a page every field the gateway reads is filled.
TYPED_TEST(EveryCatalog, RecordsRoundTripThroughTheGatewaysDecoder) {
  using T = TypeParam;
  constexpr Catalog c = CatalogOf<T>::value;
  const uint64_t size = this->data_.size(c);
  // Asks for the whole catalog in one page by using its size as the count.
  const PageOf<T> full = this->template Full<T>(static_cast<int>(size), 0);
  ASSERT_EQ(Size(full), size);
  T gaps_filled = (*full.Items)[0];
  for (uint64_t i = 0; i < size; ++i) {
    ExpectSame(CurrentRecord<T>(this->data_, i), (*full.Items)[i], "full[" + std::to_string(i) + "]");
    // gaps_filled gathers, for each field, a value from some record that has it set, so the check
    // below means every field is filled in at least one record.
    FillGaps(gaps_filled, (*full.Items)[i]);
  }
  const PageOf<T> changes = this->template Changes<T>(1000, 0, kLongAgo);
  ASSERT_GT(Size(changes), 0u);
  // Built with the zero time, the list matches the kLongAgo request by holding every planned
  // change.
  const ChangesList list(this->data_, c, models::VeskTime());
  ASSERT_EQ(Size(changes), list.size());
  for (uint64_t n = 0; n < list.size(); ++n) {
    const ChangesList::Entry e = list.At(n);
    // Each entry is rebuilt from its record index, that record's history and the version step,
    // then compared with what was decoded.
    ExpectSame(MakeRecord<T>(this->data_, e.index, History(this->data_, c, e.index), e.step), (*changes.Items)[n],
               "changes[" + std::to_string(n) + "]");
    FillGaps(gaps_filled, (*changes.Items)[n]);
  }
  ExpectAllSet(gaps_filled, "some record");
}

TEST_F(Answers, ChangesListOlderVersionThenCurrentAndDeletions) {
  const catalog::UnitsList page = Changes<models::Unit>(1000, 0, kLongAgo);
  const PlannedChanges planned = PlannedChanges::Of(data_, Catalog::kUnits);
  // Each planned change is listed twice, as an older and a newer version, so Total is 2 ×
  // planned.count.
  ASSERT_EQ(page.Total, static_cast<int32_t>(2 * planned.count));
  ASSERT_EQ(Size(page), 2 * planned.count);
  const catalog::UnitsList full = Full<models::Unit>(1000, 0);
  for (uint64_t k = 0; k < planned.count; ++k) {
    SCOPED_TRACE("change " + std::to_string(k));
    const models::Unit& older = (*page.Items)[2 * k];
    const models::Unit& newer = (*page.Items)[2 * k + 1];
    EXPECT_EQ(older.GUID, RecordGuid(data_, Catalog::kUnits, planned.IndexOf(k)));
    EXPECT_EQ(newer.GUID, older.GUID);
    EXPECT_TRUE(older.Active);
    EXPECT_FALSE(older.Last);
    EXPECT_TRUE(newer.Last);
    // k % 4 == 3 marks the deletions, which are inactive with status "500"; the other changes keep
    // status "200".
    EXPECT_EQ(newer.Active, k % 4 != 3) << "every fourth change deletes";
    EXPECT_EQ(newer.Status, newer.Active ? "200" : "500");
    // The two versions link each other's UUIDs through Next and Previous, and the newer has no
    // Next.
    EXPECT_EQ(older.Next, newer.UUID);
    EXPECT_EQ(newer.Previous, older.UUID);
    EXPECT_TRUE(newer.Next.empty());
    EXPECT_FALSE(newer.UpdateDate.Before(older.UpdateDate));
    if (k > 0) {
      // Changes are listed in time order: each newer version is later than the one listed just
      // before it.
      EXPECT_TRUE((*page.Items)[2 * k - 1].UpdateDate.Before(newer.UpdateDate));
    }
    // The full list serves the current version.
    ExpectSame(newer, (*full.Items)[planned.IndexOf(k)], "full");
  }
}

TEST_F(Answers, ChangesListStartsAtTheBeginDate) {
  data_.of(Catalog::kRegions).size = 1000;
  const catalog::RegionsList all = Changes<models::Region>(1000, 0, kLongAgo);
  // 1000 regions give 200 entries, which is 100 changes of two versions each.
  ASSERT_EQ(all.Total, 200);
  for (int k : {0, 1, 37, 99}) {
    const models::VeskTime at = (*all.Items)[2 * k].UpdateDate;
    SCOPED_TRACE(at.String());
    const catalog::RegionsList since = Changes<models::Region>(1000, 0, at.String());
    // Starting at the time of change k's older version keeps that entry, so 2k entries drop; for k
    // = 37 that leaves 126.
    EXPECT_EQ(since.Total, 200 - 2 * k);
    ASSERT_GT(Size(since), 0u);
    ExpectSame((*all.Items)[2 * k], (*since.Items)[0], "first");
    // A second later the change at `at` is no longer listed.
    EXPECT_EQ(Changes<models::Region>(1000, 0, at.AddSeconds(1).String()).Total, 198 - 2 * k);
  }
  EXPECT_EQ(Changes<models::Region>(1000, 0, "2030-01-01T00:00:00+03:00").Total, 0);
  // Pages of a changes list join up to the whole list.
  const catalog::RegionsList second = Changes<models::Region>(30, 30, kLongAgo);
  EXPECT_EQ(second.Count, 30);
  EXPECT_EQ(second.Offset, 30);
  ExpectSame((*all.Items)[30], (*second.Items)[0], "second page");
}

TEST_F(Answers, ByGuidAnswersTheCurrentRecordOrNone) {
  for (uint64_t i : {uint64_t{0}, uint64_t{3}, uint64_t{4}, uint64_t{299}}) {
    ExpectSame(CurrentRecord<models::BusinessEntity>(data_, i),
               ByGuid<models::BusinessEntity>(RecordGuid(data_, Catalog::kBusinessEntities, i)), "hit");
  }
  EXPECT_EQ(ByGuid<models::BusinessEntity>(kDemoBusinessEntityGuid).GUID, kDemoBusinessEntityGuid);
  const std::string misses[] = {
      "d2b5e1a4-3c6f-4e8a-9b7d-0f1e2a3b4c5d",                          // not the sandbox's
      RecordGuid(data_, Catalog::kEnterprises, 5),                    // another catalog's
      RecordGuid(data_, Catalog::kBusinessEntities, 300),             // beyond the catalog
      RecordGuid(InitialDataset(12), Catalog::kBusinessEntities, 5),  // another seed's
      CurrentRecord<models::BusinessEntity>(data_, 5).UUID,           // a version's uuid
      "",
  };
  // Each miss is answered with an empty record rather than a fault.
  for (const std::string& guid : misses) EXPECT_EQ(ByGuid<models::BusinessEntity>(guid).GUID, "") << guid;
}

TEST_F(Answers, ActivityLocationsOfTheDemoBusinessEntity) {
  ActivityLocationAnswer a = Decode<ActivityLocationAnswer>(
      Send(kEnterpriseService, ActivityLocationRequest(0, 0, kDemoBusinessEntityGuid)));
  // The demo business entity owns the first kDemoEnterprises enterprises in index order, and one
  // of them is inactive.
  ASSERT_EQ(a.List.Total, static_cast<int32_t>(kDemoEnterprises));
  ASSERT_EQ(Size(a.List), kDemoEnterprises);
  for (uint64_t i = 0; i < kDemoEnterprises; ++i) {
    const models::Enterprise& e = (*a.List.Items)[i];
    ExpectSame(CurrentRecord<models::Enterprise>(data_, i), e, "enterprise");
    EXPECT_EQ(e.Owner.GUID, kDemoBusinessEntityGuid);
    EXPECT_EQ(e.Active, i != kInactiveDemoEnterprise);
  }
  a = Decode<ActivityLocationAnswer>(Send(kEnterpriseService, ActivityLocationRequest(2, 2, kDemoBusinessEntityGuid)));
  // In the request with both numbers at 2, Total stays 4 while the page holds enterprises 2 and 3.
  EXPECT_EQ(a.List.Total, 4);
  EXPECT_EQ(a.List.Count, 2);
  ASSERT_EQ(Size(a.List), 2u);
  EXPECT_EQ((*a.List.Items)[0].GUID, RecordGuid(data_, Catalog::kEnterprises, 2));

  // Another business entity owns its own enterprises; an unknown one none.
  const std::string other = RecordGuid(data_, Catalog::kBusinessEntities, 17);
  a = Decode<ActivityLocationAnswer>(Send(kEnterpriseService, ActivityLocationRequest(100, 0, other)));
  EXPECT_GT(a.List.Total, 0);
  for (const models::Enterprise& e : a.List.Items.value_or(std::vector<models::Enterprise>{})) {
    EXPECT_EQ(e.Owner.GUID, other);
  }
  a = Decode<ActivityLocationAnswer>(
      Send(kEnterpriseService, ActivityLocationRequest(100, 0, "d2b5e1a4-3c6f-4e8a-9b7d-0f1e2a3b4c5d")));
  EXPECT_EQ(a.List.Total, 0);
  EXPECT_EQ(Size(a.List), 0u);
}

TEST_F(Answers, EveryEnterpriseHasOneOwnerWhoseListHoldsIt) {
  data_.of(Catalog::kBusinessEntities).size = 7;
  data_.of(Catalog::kEnterprises).size = 50;
  std::map<uint64_t, std::vector<uint64_t>> owned;
  // Groups the enterprise indexes by the owner that OwnerOf gives, in ascending order.
  for (uint64_t i = 0; i < 50; ++i) owned[OwnerOf(data_, i)].push_back(i);
  for (uint64_t b = 0; b < 7; ++b) {
    const OwnedEnterprises got = EnterprisesOf(data_, b, 0, 1000);
    // Each owner's listing must match its group exactly, with no enterprise missing or placed
    // under two owners.
    EXPECT_EQ(got.page, owned[b]) << "business entity " << b;
    EXPECT_EQ(got.total, owned[b].size());
  }
}

TEST_F(Answers, AMillionRecordCatalogServesItsLastPage) {
  data_.of(Catalog::kBusinessEntities).size = kMaxCatalogSize;
  const catalog::BusinessEntitiesList page = Full<models::BusinessEntity>(1000, 999'000);
  EXPECT_EQ(page.Total, 1'000'000);
  EXPECT_EQ(page.Count, 1000);
  ASSERT_EQ(Size(page), 1000u);
  // FindRecord maps the last GUID back to index 999,999, the final record of a one-million-record
  // catalog.
  EXPECT_EQ(FindRecord(data_, Catalog::kBusinessEntities, page.Items->back().GUID), 999'999u);
  ExpectSame(CurrentRecord<models::BusinessEntity>(data_, 999'999), page.Items->back(), "last");
}

TEST_F(Answers, SameSeedSameAnswersOtherSeedOtherData) {
  const std::string request = ListRequest("getBusinessEntityListRequest", 50, 20);
  const std::string first = Send(kEnterpriseService, request).body;
  // Generation is deterministic: the same seed and request give the same body, and another seed
  // gives a different one.
  EXPECT_EQ(Send(kEnterpriseService, request).body, first);
  data_ = InitialDataset(12);
  EXPECT_NE(Send(kEnterpriseService, request).body, first);
}

TEST_F(Answers, RequestsThatCannotBeServedGetAClientFault) {
  const std::string bad[] = {
      ListRequest("getUnitListRequest", 10, 0).replace(ListRequest("getUnitListRequest", 10, 0).find(">10<"), 4,
                                                       ">ten<"),
      ListRequest("getUnitListRequest", 10, -1),
      ChangesRequest("getUnitChangesListRequest", 10, 0, "yesterday"),
      ChangesRequest("getUnitChangesListRequest", 10, 0, "2024-01-01T00:00:00Z"),
  };
  for (const std::string& body : bad) {
    const SoapReply reply = Send(kDictionaryService, body);
    // Each of these requests fails with HTTP status 500 and a soap:Client fault that has text.
    EXPECT_EQ(reply.status, 500);
    FaultAnswer f;
    ASSERT_TRUE(xml::DecodeEnvelope(reply.body, f).ok());
    EXPECT_EQ(f.Code, "soap:Client");
    EXPECT_FALSE(f.Text.empty());
  }
}

}  // namespace
}  // namespace vesk::sandbox::testing
