// Records kept per own enterprise, in a bucket named by the enterprise's guid
// and a suffix ("<guid>-vetdocuments", "<guid>-stockentries"). The buckets of
// an enterprise exist only once it is known as an own enterprise; for any
// other guid reads find nothing and writes fail with an error naming it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "json/json.h"
#include "log/log.h"
#include "models/errors.h"
#include "persistence/record_stream.h"
#include "persistence/transactions.h"
#include "persistence/values.h"

namespace vesk::persistence {

inline constexpr std::string_view kVetDocumentsSuffix = "-vetdocuments";
inline constexpr std::string_view kStockEntriesSuffix = "-stockentries";

// "%v": the cause's text after the prefix; the cause itself is not kept.
inline Error Plain(std::string_view prefix, const Error& cause) {
  return cause ? Error::New(std::string(prefix) + cause.Text()) : Error();
}

// The bucket of an enterprise, or an error naming the enterprise.
Result<store::Bucket*> EnterpriseBucket(store::Tx& tx, std::string_view guid, std::string_view suffix);

struct EnterpriseRecordTexts {
  std::string_view suffix;     // the bucket name's suffix
  std::string_view marshal;    // encoding failed (prefix of the cause's text)
  std::string_view unmarshal;  // a stored value does not decode (the cause is kept)
  std::string_view remove;     // deleting failed
  std::string_view count_log;  // the trace line of a count, before "<guid> <count>"
};

template <class T>
class EnterpriseRecords {
 public:
  using Field = const std::string& (*)(const T&);

  // key: the record's key in its bucket; owner: the guid of its enterprise.
  EnterpriseRecords(store::DB& db, EnterpriseRecordTexts texts, Field key, Field owner)
      : db_(db), t_(texts), key_(key), owner_(owner) {}

  Error Marshal(const T& record, std::string& value) const { return Plain(t_.marshal, json::Marshal(record, value)); }

  // Puts an encoded record into its enterprise's bucket.
  Error Put(store::Tx& tx, const T& record, std::string_view value, std::string_view insert_text) const {
    Result<store::Bucket*> b = EnterpriseBucket(tx, owner_(record), t_.suffix);
    Error err = b.ok() ? StatusError((*b)->Put(key_(record), value)) : b.error();
    return Plain(insert_text, err);
  }

  Result<T> Get(store::Tx& tx, std::string_view guid, std::string_view key) const {
    Result<store::Bucket*> b = EnterpriseBucket(tx, guid, t_.suffix);
    std::optional<std::string_view> v = b.ok() ? Lookup(*b, key) : std::nullopt;
    if (!v) return models::ErrNotFound();
    T record{};
    if (Error err = json::Unmarshal(*v, record)) return Error::Wrap(t_.unmarshal, err);
    return record;
  }

  Result<T> Get(std::string_view guid, std::string_view key) const {
    return ViewResult<T>(db_, [&](store::Tx& tx) { return Get(tx, guid, key); });
  }

  // Key order; a value that does not decode ends the list early.
  std::vector<T> List(std::string_view guid) const {
    std::vector<T> out;
    InBucket(guid, [&](store::Bucket* b) { out = DecodeAll<T>(b); });
    return out;
  }

  // The records of List as one JSON array written while it is sent, each
  // changed by `fill` as it is decoded (see RecordStream).
  Result<std::unique_ptr<json::Pieces>> Stream(std::string_view guid, typename RecordStream<T>::Fill fill) const {
    Result<std::unique_ptr<store::Tx>> tx = BeginRead(db_);
    if (!tx.ok()) return tx.error();
    Result<store::Bucket*> b = EnterpriseBucket(**tx, guid, t_.suffix);
    return std::unique_ptr<json::Pieces>(
        std::make_unique<RecordStream<T>>(std::move(tx).value(), b.ok() ? *b : nullptr, std::move(fill)));
  }

  Error Remove(store::Tx& tx, std::string_view guid, std::string_view key) const {
    Result<store::Bucket*> b = EnterpriseBucket(tx, guid, t_.suffix);
    Error err = b.ok() ? StatusError((*b)->Delete(key)) : b.error();
    return Plain(t_.remove, err);
  }

  Error Remove(std::string_view guid, std::string_view key) const {
    return Update(db_, [&](store::Tx& tx) { return Remove(tx, guid, key); });
  }

  // The number of stored records; 0 (with a trace line) when they cannot be counted.
  int32_t Count(std::string_view guid) const {
    uint64_t n = 0;
    Error err = View(db_, [&](store::Tx& tx) -> Error {
      Result<store::Bucket*> b = EnterpriseBucket(tx, guid, t_.suffix);
      if (!b.ok()) return b.error();
      n = (*b)->KeyCount();
      return Error();
    });
    if (err) {
      log::Trace(err);
      return 0;
    }
    log::Trace(t_.count_log, guid, " ", n);
    return static_cast<int32_t>(n);
  }

  store::DB& db() const { return db_; }

 private:
  // Calls f with the enterprise's bucket (null when there is none) in one
  // read transaction.
  template <class F>
  void InBucket(std::string_view guid, F f) const {
    (void)View(db_, [&](store::Tx& tx) {
      Result<store::Bucket*> b = EnterpriseBucket(tx, guid, t_.suffix);
      f(b.ok() ? *b : nullptr);
      return Error();
    });
  }

  store::DB& db_;
  EnterpriseRecordTexts t_;
  Field key_;
  Field owner_;
};

}  // namespace vesk::persistence
