/*
 * Opens, finds and closes the three store files by pairing each StoreFiles member with its name
 * through one array in kStoreFileNames order.
 */
#include "persistence/files.h"

#include "persistence/transactions.h"

namespace vesk::persistence {

namespace {

// The members of `files` in the order of kStoreFileNames.
template <class Files>
auto Members(Files& files) {
  // Find and OpenStoreFiles index this array by position in kStoreFileNames, so the two orders
  // must match.
  return std::array{&files.catalog, &files.vesk, &files.settings};
}

}  // namespace

void StoreFiles::Close() {
  for (auto* db : Members(*this)) {
    if (*db) (void)(*db)->Close();
  }
}

store::DB* StoreFiles::Find(std::string_view name) const {
  const auto members = Members(*this);
  for (std::size_t i = 0; i < kStoreFileNames.size(); ++i) {
    if (kStoreFileNames[i] == name) return members[i]->get();
  }
  return nullptr;
}

Result<std::shared_ptr<StoreFiles>> OpenStoreFiles(const std::string& dir) {
  auto files = std::make_shared<StoreFiles>();
  // An empty dir gives bare file names, without a leading slash.
  const std::string prefix = dir.empty() ? "" : dir + "/";
  const auto members = Members(*files);
  for (std::size_t i = 0; i < kStoreFileNames.size(); ++i) {
    store::Options options;
    options.file_mode = 0600;
    if (store::Status s = store::DB::Open(prefix + std::string(kStoreFileNames[i]), options, members[i]);
        !s.ok()) {
      // Close skips members still null, so only the files already opened are closed.
      files->Close();
      return StatusError(s);
    }
  }
  return files;
}

}  // namespace vesk::persistence
