// The stock journal of an own enterprise over REST: fetching it from the
// remote service, listing it, reading one entry as JSON or XML, and
// resolving an entry's discrepancy with the goods counted.
#pragma once

#include <limits>
#include <memory>

#include "httpserver/server.h"
#include "models/meta.h"
#include "stockEntry/usecase/stockEntry_usecase.h"

namespace vesk::stockEntry {

// The body of a discrepancy resolution: the volume counted, in the entry's
// unit. Absent until read, so that a body without it is told apart.
struct CountedVolume {
  float Volume = std::numeric_limits<float>::quiet_NaN();
};
constexpr auto describe(meta::Tag<CountedVolume>) {
  return meta::record<CountedVolume>("CountedVolume", meta::field("Volume", &CountedVolume::Volume));
}

struct StockEntryHandler {
  std::shared_ptr<Usecase> StockEntryUsecase;

  void GetStockEntryListOperation(http::Request& req, http::Response& res) const;
  void GetByGUID(http::Request& req, http::Response& res) const;
  void GetByGUIDXML(http::Request& req, http::Response& res) const;
  void getAllIncoming(http::Request& req, http::Response& res) const;
  void ResolveDiscrepancy(http::Request& req, http::Response& res) const;
};

void NewStockEntryHandler(http::Server& server, std::shared_ptr<Usecase> usecase);

}  // namespace vesk::stockEntry
