// The generated documents and stock entries: a short list shows every kind
// of date, referenced document, route and broker, and their UUIDs lead back
// to them.
#include <gtest/gtest.h>

#include <set>

#include "sandbox/dataset.h"
#include "sandbox/documents.h"

namespace vesk::sandbox {
namespace {

TEST(Documents, AShortListShowsEveryKind) {
  const Dataset d = InitialDataset(1);
  std::set<std::string> first_relationships;
  std::set<size_t> route_lengths;
  size_t informal = 0, ranges = 0, single_dates = 0, without_broker = 0, marks = 0;
  for (uint64_t n = 0; n < 12; ++n) {
    const models::VetDocument v = MakeVetDocument(d, 2, n);
    const models::Batch& b = v.CertifiedConsignment.Batch;
    informal += !b.DateOfProduction.InformalDate.empty();
    ranges += b.ExpiryDate.SecondDate.Year != 0;
    single_dates += b.ExpiryDate.SecondDate.Year == 0 && b.ExpiryDate.FirstDate.Year != 0;
    without_broker += v.CertifiedConsignment.Broker.GUID.empty();
    ASSERT_TRUE(v.ReferencedDocuments && v.ReferencedDocuments->size() == 2);
    first_relationships.insert(v.ReferencedDocuments->front().RelationshipType);
    EXPECT_NE(v.ReferencedDocuments->front().RelationshipType, v.ReferencedDocuments->back().RelationshipType);
    const std::vector<models::RoutePoint>& route = *v.CertifiedConsignment.ShipmentRoute;
    route_lengths.insert(route.size());
    EXPECT_NE(route.back().NextTransport.TransportNumber.VehicleNumber,
              v.CertifiedConsignment.TransportInfo.TransportNumber.VehicleNumber)
        << "the last point's transport differs from the document's own";
    for (const models::Package& p : *b.PackageList.Package) marks += p.ProductMarks && !p.ProductMarks->empty();
  }
  EXPECT_GT(informal, 0u);
  EXPECT_GT(ranges, 0u);
  EXPECT_GT(single_dates, 0u);
  EXPECT_GT(without_broker, 0u);
  EXPECT_LT(without_broker, 12u);
  EXPECT_EQ(first_relationships, (std::set<std::string>{"1", "6"}));
  EXPECT_EQ(route_lengths, (std::set<size_t>{2, 3}));
  EXPECT_EQ(marks, 12u);
}

TEST(Documents, UUIDsLeadBackToTheirRecords) {
  const Dataset d = InitialDataset(7);
  const models::VetDocument v = MakeVetDocument(d, 3, 41);
  const models::StockEntry e = MakeStockEntry(d, 3, 41);
  EXPECT_EQ(FindDocument(d, v.UUID), RecordId(3, 41));
  EXPECT_EQ(FindStockEntry(d, e.UUID), RecordId(3, 41));
  EXPECT_EQ(PlaceOfRecord(RecordId(3, 41)).enterprise, 3u);
  EXPECT_EQ(PlaceOfRecord(RecordId(3, 41)).n, 41u);
  EXPECT_FALSE(FindDocument(d, e.UUID)) << "a stock entry's UUID names no document";
  EXPECT_FALSE(FindStockEntry(d, e.GUID)) << "nor does its GUID name an entry";
  EXPECT_FALSE(FindDocument(InitialDataset(8), v.UUID)) << "another seed's";
  EXPECT_FALSE(FindDocument(d, "not-a-uuid"));
}

}  // namespace
}  // namespace vesk::sandbox
