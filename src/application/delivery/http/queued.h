// How a route that queues a list through New answers: the caller learns
// whether the list was queued, and if not, why.
#pragma once

#include "base/error.h"
#include "httpserver/server.h"

namespace vesk::application {

// 200 with the JSON string "" when queued; 409 {"message": …} when the
// enterprise's list lock refuses it (the text names the lock and its release
// route); 404 {"message": …} for an enterprise that is not an own one; 500
// {"message": …} with the error otherwise.
void AnswerQueued(const http::Request& req, http::Response& res, const Error& err);

}  // namespace vesk::application
