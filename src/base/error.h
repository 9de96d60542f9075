// Errors as values. An Error is either success (empty) or a failure with a
// text and an optional cause. Identity matters: shared error values are
// compared by identity, so copying an Error keeps it the same error, and
// Wrap keeps the cause reachable for Is().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vesk {

class Error {
 public:
  Error() = default;  // success

  // A new failure with exactly this text and no cause.
  static Error New(std::string text);
  // A failure whose text is prefix followed by the cause's text; the cause
  // stays reachable through Is(). Wrapping success gives success.
  static Error Wrap(std::string_view prefix, const Error& cause);

  bool ok() const { return rep_ == nullptr; }
  explicit operator bool() const { return rep_ != nullptr; }  // true on failure

  const std::string& Text() const;
  // The same error value (not merely the same text).
  bool SameAs(const Error& other) const { return rep_ == other.rep_; }
  // This error or any error in its chain of causes is the same as target.
  bool Is(const Error& target) const;

 private:
  struct Rep {
    std::string text;
    std::shared_ptr<const Rep> cause;
  };
  explicit Error(std::shared_ptr<const Rep> rep) : rep_(std::move(rep)) {}
  std::shared_ptr<const Rep> rep_;
};

// A value or an error. Holds a default-constructed T on failure.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error)) {}  // NOLINT
  Result(T value, Error error) : value_(std::move(value)), error_(std::move(error)) {}

  bool ok() const { return error_.ok(); }
  const Error& error() const { return error_; }
  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }

 private:
  T value_{};
  Error error_;
};

// The error of an operation that answers nothing, or `value` on its success.
template <class T>
Result<T> ResultOf(const Error& err, T value) {
  if (err) return err;
  return Result<T>(std::move(value));
}

}  // namespace vesk
