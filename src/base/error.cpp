/*
 * Builds failures as shared, immutable representations whose identity, not text, makes two errors
 * the same.
 */
#include "base/error.h"

namespace vesk {

Error Error::New(std::string text) {
  return Error(std::make_shared<const Rep>(Rep{std::move(text), nullptr}));
}

Error Error::Wrap(std::string_view prefix, const Error& cause) {
  if (cause.ok()) return Error();
  std::string text(prefix);
  text += cause.Text();
  return Error(std::make_shared<const Rep>(Rep{std::move(text), cause.rep_}));
}

const std::string& Error::Text() const {
  static const std::string kEmpty;
  return rep_ ? rep_->text : kEmpty;
}

bool Error::Is(const Error& target) const {
  // Walks the chain of causes comparing representations by address; an empty target matches only
  // an empty error.
  for (const Rep* r = rep_.get(); r != nullptr; r = r->cause.get()) {
    if (r == target.rep_.get()) return true;
  }
  return target.rep_ == nullptr && rep_ == nullptr;
}

}  // namespace vesk
