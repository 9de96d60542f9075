/*
 * Maps the result of queuing a list onto an HTTP status and JSON body.
 */
#include "application/delivery/http/queued.h"

#include <string>

#include "application/usecase/application_usecase.h"
#include "rest/respond.h"

namespace vesk::application {

void AnswerQueued(const http::Request& req, http::Response& res, const Error& err) {
  if (err.ok()) return rest::JSON(req, res, 200, std::string());
  int status = 500;
  if (err.Is(ErrListLocked())) status = 409;
  // Checked after the lock, so an error that matches both answers 404.
  if (err.Is(ErrNotOwnEnterprise())) status = 404;
  rest::JSON(req, res, status, rest::ResponseError{err.Text()});
}

}  // namespace vesk::application
