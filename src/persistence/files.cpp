#include "persistence/files.h"

#include "persistence/transactions.h"

namespace vesk::persistence {

void StoreFiles::Close() {
  for (std::unique_ptr<store::DB>* db : {&catalog, &vesk, &settings}) {
    if (*db) (void)(*db)->Close();
  }
}

Result<std::shared_ptr<StoreFiles>> OpenStoreFiles(const std::string& dir) {
  auto files = std::make_shared<StoreFiles>();
  const std::string prefix = dir.empty() ? "" : dir + "/";
  for (auto [name, db] : {std::pair{"catalog.db", &files->catalog}, std::pair{"vesk.db", &files->vesk},
                          std::pair{"settings.db", &files->settings}}) {
    store::Options options;
    options.file_mode = 0600;
    if (store::Status s = store::DB::Open(prefix + name, options, db); !s.ok()) {
      files->Close();
      return StatusError(s);
    }
  }
  return files;
}

}  // namespace vesk::persistence
