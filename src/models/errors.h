// The four shared error values, created once and compared by identity.
#pragma once

#include "base/error.h"

namespace vesk::models {

const Error& ErrInternalServerError();  // "Internal Server Error", 500
const Error& ErrNotFound();             // "Requested Item is not found", 404
const Error& ErrConflict();             // "Item already exist", 409
const Error& ErrBadParamInput();        // "Given Param is not valid", 500 like any error

}  // namespace vesk::models
