/*
 * Serves each store file's consistent copy as a download. NewBackupHandler registers one GET route
 * per name in kStoreFileNames; GetBackup begins the copy through the usecase, answering its error
 * through rest::Fail, and otherwise hands it to a BackupBody that streams it as the response body.
 * The body owns the copy, records whether writing finished or the client left, and logs that
 * outcome once the copy is released.
 */
#include "backup/delivery/http/backup_handler.h"

#include "log/log.h"
#include "persistence/files.h"
#include "rest/respond.h"

namespace vesk::backup {
namespace {

// The copy as the body of the answer: its read transaction lasts until the
// body is sent or the client is gone, and has ended when the outcome is logged.
class BackupBody final : public http::BodySource {
 public:
  BackupBody(std::string file, std::unique_ptr<store::Backup> backup)
      : file_(std::move(file)), backup_(std::move(backup)) {}
  ~BackupBody() override {
    // Read before the reset: once released, the copy can no longer report them.
    const std::uint64_t size = backup_->size(), txid = backup_->txid();
    backup_.reset();
    // A body never written, kNotAsked, logs nothing.
    if (outcome_ == Outcome::kSent) {
      log::Info("backup of ", file_, " sent: ", size, " bytes, transaction ", txid);
    } else if (outcome_ == Outcome::kCutShort) {
      log::Warn("backup of ", file_, " cut short: the client is gone");
    }
  }

  std::uint64_t size() const override { return backup_->size(); }
  bool WriteTo(const Write& write) override {
    outcome_ = backup_->WriteTo(write) ? Outcome::kSent : Outcome::kCutShort;
    return outcome_ == Outcome::kSent;
  }

 private:
  enum class Outcome { kNotAsked, kSent, kCutShort };
  std::string file_;
  std::unique_ptr<store::Backup> backup_;
  Outcome outcome_ = Outcome::kNotAsked;
};

}  // namespace

void BackupHandler::GetBackup(const std::string& file, http::Request& req, http::Response& res) const {
  Result<std::unique_ptr<store::Backup>> backup = BUsecase->Begin(file);
  if (!backup.ok()) return rest::Fail(req, res, backup.error());
  res.status = 200;
  res.Set("Content-Type", "application/octet-stream");
  res.Set("Content-Disposition", "attachment; filename=\"" + file + "\"");
  // The response now owns the copy and the body that streams it.
  res.source = std::make_unique<BackupBody>(file, std::move(backup).value());
}

void NewBackupHandler(http::Server& server, std::shared_ptr<const Usecase> usecase) {
  auto h = std::make_shared<const BackupHandler>(BackupHandler{std::move(usecase)});
  for (std::string_view name : persistence::kStoreFileNames) {
    std::string file(name);
    server.Handle("GET", "/backup/" + file,
                  [h, file](http::Request& req, http::Response& res) { h->GetBackup(file, req, res); });
  }
}

}  // namespace vesk::backup
