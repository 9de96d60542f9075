// The stock journal of the own enterprises. Fetching it is asynchronous, as
// for the incoming documents: the use case queues a stock-list application
// and the pipeline stores the returned entries and queues the further pages.
// The inventory operations queue one application each.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "application/usecase/application_usecase.h"
#include "base/error.h"
#include "json/pieces.h"
#include "models/vetdocument.h"
#include "stockEntry/repository/stockEntry_repository.h"

namespace vesk::stockEntry {

class Usecase {
 public:
  virtual ~Usecase() = default;
  // Queues the enterprise's stock list of the entries received from
  // JournalStartDate until now, in pages of JournalCount; refused while the
  // enterprise's stock-list lock is held.
  virtual Error GetStockEntryListOperation(const std::string& login, const std::string& entguid) = 0;
  // The enterprise's entries as one JSON array in GUID order, as stored,
  // written while it is sent.
  virtual Result<std::unique_ptr<json::Pieces>> GetByEnterpriseGuid(const std::string& entguid) = 0;
  // ErrNotFound itself when the enterprise holds no such entry.
  virtual Result<models::StockEntry> GetByGUID(const std::string& entguid, const std::string& guid) = 0;
  // Queues the resolution of the entry's discrepancy with the goods
  // counted: `volume` in the entry's unit. The stored entry changes only
  // when the result comes back (volume 0 removes it). An entry that cannot
  // be read queues nothing and its read error is returned.
  virtual Error ResolveDiscrepancyOperation(const std::string& login, const std::string& entguid,
                                            const std::string& guid, float volume) = 0;
  virtual Error Store(const models::StockEntry& e) = 0;
};

class stockEntryUsecase : public Usecase {
 public:
  stockEntryUsecase(std::shared_ptr<StockEntryRepository> stockEntryRepo,
                    std::shared_ptr<application::Usecase> applicationUcase)
      : stockEntryRepo_(std::move(stockEntryRepo)), applicationUcase_(std::move(applicationUcase)) {}

  Error GetStockEntryListOperation(const std::string& login, const std::string& entguid) override;
  Result<std::unique_ptr<json::Pieces>> GetByEnterpriseGuid(const std::string& entguid) override;
  Result<models::StockEntry> GetByGUID(const std::string& entguid, const std::string& guid) override;
  Error ResolveDiscrepancyOperation(const std::string& login, const std::string& entguid, const std::string& guid,
                                    float volume) override;
  Error Store(const models::StockEntry& e) override;

  // Writes the outgoing consignment request of the enterprise and hands it
  // to the pipeline, which queues no application of its kind: the operation
  // is not complete (what to send, to whom), and the refusal is returned.
  // The entry GUID takes no part yet.
  Error PrepareOutgoingConsignmentOperation(const std::string& login, const std::string& entguid,
                                            const std::string& guid);

 private:
  std::shared_ptr<StockEntryRepository> stockEntryRepo_;
  std::shared_ptr<application::Usecase> applicationUcase_;
};

// The stock-list request body of the enterprise's first page: the entries
// received from `start_date` (year-month-day) until `end`.
std::string StockEntryListRequest(std::string_view login, std::string_view entguid, int count,
                                  std::string_view start_date, const models::VeskTime& end);

}  // namespace vesk::stockEntry
