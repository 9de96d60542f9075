/*
 * Turns a status code into its text: each fixed kind has a constant text, while I/O and corruption
 * errors answer the text given when they were made. The empty text of kOk lets message() be
 * compared and shown the same way for success as for errors.
 */
#include "store/status.h"

namespace vesk::store {

std::string_view Status::message() const {
  switch (code_) {
    case Code::kOk: return "";
    case Code::kKeyRequired: return "key required";
    case Code::kKeyTooLarge: return "key too large";
    case Code::kValueTooLarge: return "value too large";
    case Code::kIncompatibleValue: return "incompatible value";
    case Code::kBucketNotFound: return "bucket not found";
    case Code::kBucketExists: return "bucket already exists";
    case Code::kBucketNameRequired: return "bucket name required";
    case Code::kTxNotWritable: return "tx not writable";
    case Code::kTxClosed: return "tx closed";
    case Code::kDatabaseNotOpen: return "database not open";
    case Code::kInvalidDatabase: return "invalid database";
    case Code::kVersionMismatch: return "version mismatch";
    case Code::kChecksumError: return "checksum error";
    case Code::kFileSizeTooSmall: return "file size too small";
    case Code::kReadOnly: return "database is read-only";
    case Code::kBucketsTooDeep: return "buckets nested too deep";
    case Code::kIOError:
    // These two are the only kinds whose text is stored, so text_ is empty for every other kind.
    case Code::kCorruption: return text_;
  }
  // The switch covers every enumerator, so this line is reached only for a code value outside the
  // enumeration.
  return text_;
}

}  // namespace vesk::store
