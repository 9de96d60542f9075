// JSON -> record -> JSON keeps every byte, for every record with every
// field set: each field is written and read back under the same key.
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "models/records.h"
#include "tests/support/populate.h"

namespace vesk::json {
namespace {

// An empty fixture, parameterised by type, so that TYPED_TEST_SUITE can run EveryFieldSurvives
// once for each record in Records.
template <class T>
class RoundTrip : public ::testing::Test {};

using Records = ::testing::Types<
    models::UUIDGUID, models::UUIDGUIDName, models::UGALSCUN, models::TotalCountOffset, models::Activity,
    models::Address, models::OwnerJuridicalAddress, models::Owner, models::TransportNumber, models::TransportInfo,
    models::ConsignorConsignee, models::ReferencedDocument, models::LaboratoryResearch, models::Discrepancy,
    models::ProductItem, models::Package, models::RoutePoint, models::Batch, models::CertifiedConsignment,
    models::VetDocument, models::StockEntry, models::BusinessEntity, models::Enterprise, models::Country,
    models::Region, models::Unit, models::Purpose, models::Application,
    models::MyEnterprise, models::MyBusinessEntity, models::RunLevelSettings, models::RunLevel, models::EnumsType,
    models::VeskDateYearMonthDay, models::VeskDateFirstSecond, models::incoming::AccompanyingForms,
    models::incoming::Delivery, models::incoming::Inspection, models::incoming::DeliveryFacts,
    models::ProcessIncomingConsignmentRequest, models::stockEntry, models::stockDiscrepancy,
    models::discrepancyReport, models::resolveDiscrepancyRequest, models::outgoing::Consignment,
    models::outgoing::Authentication, models::outgoing::AccompanyingForms, models::outgoing::Delivery,
    models::PrepareOutgoingConsignmentRequest>;
TYPED_TEST_SUITE(RoundTrip, Records);

// The check compares the bytes of two writes, not two records. It needs no operator==, and any
// field written under one key but read under another is lost on the read, which changes the second
// text.
TYPED_TEST(RoundTrip, EveryFieldSurvives) {
  const auto original = testing::Populated<TypeParam>();
  const auto first = Marshal(original);
  ASSERT_TRUE(first.ok()) << first.error().Text();

  // Reading into a default value means nothing carried over from the original can hide a field
  // that reading missed.
  TypeParam back{};
  const Error e = Unmarshal(*first, back);
  ASSERT_TRUE(e.ok()) << e.Text();
  const auto second = Marshal(back);
  ASSERT_TRUE(second.ok()) << second.error().Text();
  // Equal texts mean every populated field came back under the key it was written with.
  EXPECT_EQ(*second, *first);
}

// One populated document and one default document check, in a single array, the full and the empty
// case of every field. They also check that both elements come back as separate records.
TEST(RoundTripListings, ArraysOfRecords) {
  const std::vector<models::VetDocument> docs{testing::Populated<models::VetDocument>(), models::VetDocument{}};
  const auto first = Marshal(docs);
  ASSERT_TRUE(first.ok());
  std::vector<models::VetDocument> back;
  ASSERT_TRUE(Unmarshal(*first, back).ok());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(*Marshal(back), *first);
}

}  // namespace
}  // namespace vesk::json
