/*
 * Each accessor builds its error on the first call, as a function-local static, and always returns
 * a reference to that same object, so callers can compare errors by identity.
 */
#include "models/errors.h"

namespace vesk::models {

const Error& ErrInternalServerError() {
  static const Error e = Error::New("Internal Server Error");
  return e;
}
const Error& ErrNotFound() {
  static const Error e = Error::New("Requested Item is not found");
  return e;
}
const Error& ErrConflict() {
  static const Error e = Error::New("Item already exist");
  return e;
}
const Error& ErrBadParamInput() {
  static const Error e = Error::New("Given Param is not valid");
  return e;
}

}  // namespace vesk::models
