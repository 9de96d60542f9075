// A page of an enterprise's incoming document list: each new document of an
// own enterprise stored "INCOMING", in the page's transaction.
#include "application/usecase/fault.h"
#include "application/usecase/kind.h"
#include "config/params.h"
#include "log/log.h"
#include "myBusinessEntity/usecase/locks.h"
#include "vetDocument/usecase/kinds.h"

namespace vesk::vetDocument {
namespace {

// True only when the current settings name an own business entity whose Enterprises set exists and
// contains guid. The settings are read anew on every call, so each document is checked against the
// settings of that moment.
bool IsOwnEnterprise(const std::string& guid) {
  const std::shared_ptr<const models::MyBusinessEntity> own = config::Settings().MyBusinessEntity.Get();
  return own->Enterprises && own->Enterprises->contains(guid);
}

// The application kind for the document-list request. It goes under kGetVetDocumentList and shares
// the enterprise's document lock. On completion it stores the page's new documents of own
// enterprises through documents_.
class DocumentList : public application::Kind {
 public:
  explicit DocumentList(std::shared_ptr<VetDocumentRepository> documents) : documents_(std::move(documents)) {}

  std::string_view Name() const override { return kGetVetDocumentList; }
  std::string_view Lock() const override { return myBusinessEntity::kGetVetDocumentLock; }
  bool Holds(std::string_view body) const override { return application::HeldLists(body).documents; }

  // Reads the page from the response and gets the paging step for it. It then stores each new
  // document of an own enterprise inside c's transaction and finishes the page with that step.
  // When no step can be had, the application stops with the step's error text and nothing is
  // stored.
  Error Completed(models::Application& a, models::Response& r, application::Completion& c) const override {
    models::VetDocumentList& list = r.Result.GetVetDocumentListResponse.VetDocumentList;
    const std::span<models::VetDocument> page = application::Items(list.VetDocuments);
    Result<application::PageStep> step = application::ListStep(a.DataRawXML, list, page.size());
    if (!step.ok()) return c.Stop(a, step.error().Text());
    log::Info("ВСД получены и обработаны. Total Count Offset: ", list.Total, list.Count, list.Offset);
    for (models::VetDocument& d : page) {
      const std::string& consignee = d.CertifiedConsignment.Consignee.Enterprise.GUID;
      // A document whose consignee is not an own enterprise is logged and skipped. The rest of the
      // page is still handled.
      if (!IsOwnEnterprise(consignee)) {
        log::Error("!!!!! НАЙДЕНЫ ВСД ДЛЯ НЕАКТИВНОЙ ПЛОЩАДКИ, ЛИБО ПЛОЩАДКИ ДВОЙНИКА  !!!!!");
        continue;
      }
      // A document already stored keeps its local status. It is looked up
      // where it would be stored: under its consignee enterprise.
      if (documents_->GetByUUIDWithTx(consignee, d.UUID, c.tx()).ok()) continue;
      // The status is set on the document in the response itself. The copy that is stored
      // therefore carries kIncoming.
      d.LocalStatus = std::string(kIncoming);
      // A failed store is only logged. The page goes on, and the page is still finished.
      if (Error e = documents_->StoreWithTx(d, c.tx())) log::Error("vetDocument not stored: ", e.Text());
    }
    // The page is finished only after every document on it was handled. The call returns only the
    // error of finishing, if there is one.
    return c.FinishPage(a, list, *step).error();
  }

 private:
  std::shared_ptr<VetDocumentRepository> documents_;
};

}  // namespace

// Each call makes a new kind that shares the given repository.
std::shared_ptr<const application::Kind> DocumentListKind(std::shared_ptr<VetDocumentRepository> documents) {
  return std::make_shared<DocumentList>(std::move(documents));
}

}  // namespace vesk::vetDocument
