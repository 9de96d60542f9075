// A bucket's records as one JSON array written while it is sent, from one
// read transaction held until the stream is destroyed. Only the piece being
// handed out is held, never the list: memory is bounded by a piece and the
// largest record, whatever the bucket holds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "json/encode.h"
#include "json/json.h"
#include "json/pieces.h"
#include "store/store.h"

namespace vesk::persistence {

// The records in key order, each changed by `fill` as soon as it is decoded;
// as ForEachDecoded walks them, a value that does not decode ends the array
// early. No bucket (nullptr) gives "[]".
template <class T>
class RecordStream final : public json::Pieces {
 public:
  using Fill = std::function<void(T&)>;

  RecordStream(std::unique_ptr<store::Tx> tx, store::Bucket* bucket, Fill fill)
      : tx_(std::move(tx)), fill_(std::move(fill)) {
    if (bucket == nullptr) return;
    cursor_.emplace(bucket->NewCursor());
    cursor_->First();
  }

  Result<std::string_view> Next(std::size_t bytes) override {
    array_.Forget();  // the piece handed out before was taken
    while (!closed_ && array_.Written().size() < bytes) {
      if (Error err = Step()) return err;
    }
    return array_.Written();
  }

 private:
  // Writes the next record, or closes the array when there is none.
  Error Step() {
    for (; cursor_ && cursor_->Valid(); cursor_->Next()) {
      if (cursor_->IsBucket()) continue;
      T record{};
      if (json::Unmarshal(cursor_->value(), record)) break;
      cursor_->Next();
      fill_(record);
      return array_.Add(record);
    }
    array_.Close();
    closed_ = true;
    return Error();
  }

  std::unique_ptr<store::Tx> tx_;  // outlives the cursor and the values it shows
  std::optional<store::Cursor> cursor_;
  Fill fill_;
  std::string buffer_;
  json::ArrayWriter<T> array_{buffer_};
  bool closed_ = false;
};

}  // namespace vesk::persistence
