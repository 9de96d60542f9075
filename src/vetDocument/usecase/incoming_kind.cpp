// The acceptance of an incoming consignment: its document goes "IN_PROCESS"
// with the application, takes the application's end state with it, and
// leaves the store once the acceptance is completed.
#include "application/usecase/kind.h"
#include "application/usecase/statuses.h"
#include "log/log.h"
#include "vetDocument/usecase/kinds.h"

namespace vesk::vetDocument {
namespace {

class Incoming : public application::Kind {
 public:
  explicit Incoming(std::shared_ptr<VetDocumentRepository> documents) : documents_(std::move(documents)) {}

  std::string_view Name() const override { return kProcessIncoming; }

  Error Queued(models::Application& a, models::VetDocument* document, store::Tx& tx) const override {
    if (document == nullptr) return Error::New("New: a ProcessIncoming application needs its document");
    // Tested where it is changed: of two acceptances of one document at the
    // same moment, the second finds it no longer incoming.
    Result<models::VetDocument> stored = documents_->GetByUUIDWithTx(a.EnterpriseGUID, document->UUID, tx);
    if (!stored.ok()) return stored.error();
    if (stored->LocalStatus != kIncoming) return ErrNotIncoming();
    document->LocalStatus = std::string(application::kInProcess);
    document->ApplicationID = a.Id;
    return documents_->StoreWithTx(*document, tx);
  }

  // The document takes the application's end state; one that cannot be read
  // keeps its own, and says so once the application's end is stored.
  Error Ended(const models::Application& a, store::Tx& tx, Error& late) const override {
    Result<models::VetDocument> d = documents_->GetByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, tx);
    if (!d.ok()) {
      late = Error::Wrap("cannot save referenced document status: ", d.error());
      return Error();
    }
    d->LocalStatus = a.Status;
    return documents_->StoreWithTx(*d, tx);
  }

  Error Completed(models::Application& a, models::Response& /*r*/, application::Completion& c) const override {
    if (Error e = documents_->DeleteByUUIDWithTx(a.EnterpriseGUID, a.ReferencedDocumentID, c.tx())) return e;
    c.AfterCommit([uuid = a.ReferencedDocumentID] { log::Info("VetDocument Utilized: ", uuid); });
    return c.Finish(a);
  }

 private:
  std::shared_ptr<VetDocumentRepository> documents_;
};

}  // namespace

const Error& ErrNotIncoming() {
  static const Error e = Error::New("New: the document is no longer INCOMING");
  return e;
}

std::shared_ptr<const application::Kind> IncomingKind(std::shared_ptr<VetDocumentRepository> documents) {
  return std::make_shared<Incoming>(std::move(documents));
}

}  // namespace vesk::vetDocument
