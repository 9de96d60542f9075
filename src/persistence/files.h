// The three store files of the working directory.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "store/store.h"

namespace vesk::persistence {

// The names of the three files, in the order they are opened and closed.
inline constexpr std::array<std::string_view, 3> kStoreFileNames = {"catalog.db", "vesk.db", "settings.db"};

struct StoreFiles {
  std::unique_ptr<store::DB> catalog;   // "catalog.db": the six catalogs and their sync times
  std::unique_ptr<store::DB> vesk;      // "vesk.db": applications, own business entity, documents, stock
  std::unique_ptr<store::DB> settings;  // "settings.db": the run-level settings

  // Closes in the order catalog, vesk, settings.
  void Close();
  // The file of that name (one of kStoreFileNames), or nullptr.
  store::DB* Find(std::string_view name) const;
};

// Opens (creating when missing, owner read and write only) "catalog.db",
// "vesk.db" and "settings.db" in `dir`, in this order, each waiting while
// another process holds it. On a failure the files already open are closed
// and the store's error text is returned.
Result<std::shared_ptr<StoreFiles>> OpenStoreFiles(const std::string& dir);

}  // namespace vesk::persistence
