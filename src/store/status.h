// The result of a store operation: success, or one error kind with its text.
// The texts of the fixed kinds end the service's own error messages, so
// message() is exactly that text and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk::store {

class [[nodiscard]] Status {
 public:
  enum class Code : uint8_t {
    kOk,
    kKeyRequired,
    kKeyTooLarge,
    kValueTooLarge,
    kIncompatibleValue,
    kBucketNotFound,
    kBucketExists,
    kBucketNameRequired,
    kTxNotWritable,
    kTxClosed,
    kDatabaseNotOpen,
    kInvalidDatabase,
    kVersionMismatch,
    kChecksumError,
    kFileSizeTooSmall,
    kReadOnly,    // a write transaction on a file opened read-only
    kBucketsTooDeep,  // a bucket that would lie deeper than the nesting limit
    kIOError,     // the operating system refused a file operation
    kCorruption,  // a page that does not follow the format
  };

  Status() = default;

  static Status OK() { return Status(); }
  static Status KeyRequired() { return Status(Code::kKeyRequired); }
  static Status KeyTooLarge() { return Status(Code::kKeyTooLarge); }
  static Status ValueTooLarge() { return Status(Code::kValueTooLarge); }
  static Status IncompatibleValue() { return Status(Code::kIncompatibleValue); }
  static Status BucketNotFound() { return Status(Code::kBucketNotFound); }
  static Status BucketExists() { return Status(Code::kBucketExists); }
  static Status BucketNameRequired() { return Status(Code::kBucketNameRequired); }
  static Status TxNotWritable() { return Status(Code::kTxNotWritable); }
  static Status TxClosed() { return Status(Code::kTxClosed); }
  static Status DatabaseNotOpen() { return Status(Code::kDatabaseNotOpen); }
  static Status InvalidDatabase() { return Status(Code::kInvalidDatabase); }
  static Status VersionMismatch() { return Status(Code::kVersionMismatch); }
  static Status ChecksumError() { return Status(Code::kChecksumError); }
  static Status FileSizeTooSmall() { return Status(Code::kFileSizeTooSmall); }
  static Status ReadOnly() { return Status(Code::kReadOnly); }
  static Status BucketsTooDeep() { return Status(Code::kBucketsTooDeep); }
  static Status IOError(std::string text) { return Status(Code::kIOError, std::move(text)); }
  static Status Corruption(std::string text) { return Status(Code::kCorruption, std::move(text)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool IsBucketNotFound() const { return code_ == Code::kBucketNotFound; }
  bool IsBucketExists() const { return code_ == Code::kBucketExists; }
  bool IsIncompatibleValue() const { return code_ == Code::kIncompatibleValue; }
  bool IsTxClosed() const { return code_ == Code::kTxClosed; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }

  // Exactly the error text ("" for success).
  std::string_view message() const;
  std::string ToString() const { return std::string(message()); }

  friend bool operator==(const Status& a, const Status& b) {
    return a.code_ == b.code_ && a.message() == b.message();
  }

 private:
  explicit Status(Code code, std::string text = {}) : code_(code), text_(std::move(text)) {}

  Code code_ = Code::kOk;
  std::string text_;  // only for kIOError and kCorruption
};

}  // namespace vesk::store
