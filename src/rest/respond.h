// How every route handler answers: JSON bodies with a closing line break
// (indented by two blanks under the "pretty" query parameter), the shared
// mapping of errors to statuses with a ResponseError body, and the bare JSON
// string of a body that could not be read; stored records also as XML views.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "httpserver/server.h"
#include "json/json.h"
#include "json/pieces.h"
#include "models/meta.h"
#include "nxml/nxml.h"

namespace vesk::rest {

inline constexpr std::string_view kJSONType = "application/json; charset=UTF-8";
inline constexpr std::string_view kTextType = "text/plain; charset=UTF-8";
inline constexpr std::string_view kXMLType = "application/xml; charset=UTF-8";

// The JSON error body of all handlers.
struct ResponseError {
  std::string Message;
};
constexpr auto describe(meta::Tag<ResponseError>) {
  return meta::record<ResponseError>("ResponseError", meta::field("message", &ResponseError::Message));
}

// The framework's answer when a handler cannot produce its own.
void InternalServerError(http::Response& res);

// Writes compact JSON bytes as the body, indented when the request asks for
// "pretty", followed by a line break.
void JSONBytes(const http::Request& req, http::Response& res, int status, std::string_view compact);
// The same for compact JSON handed over whole: it becomes the body itself,
// not a copy of it, so a large answer is held once.
void JSONBytesOwned(const http::Request& req, http::Response& res, int status, std::string&& compact);

// A large JSON answer written while it is sent (json::Pieces), or the
// error by the shared mapping. An answer that fits in one piece, and the
// "pretty" form, which is indented whole, go out whole with their length as
// JSONBytes writes them; a larger one goes out chunked, its bytes the same.
void JSONStreamed(const http::Request& req, http::Response& res, int status,
                  Result<std::unique_ptr<json::Pieces>> pieces);

template <class T>
void JSON(const http::Request& req, http::Response& res, int status, const T& value) {
  std::string compact;
  if (Error err = json::Marshal(value, compact)) {
    InternalServerError(res);
    return;
  }
  JSONBytesOwned(req, res, status, std::move(compact));
}

// `bytes` as the body, sent exactly as they are, of content type `type`.
void Blob(http::Response& res, int status, std::string_view type, std::string bytes);
// Bytes that already are JSON, sent exactly as they are.
void JSONBlob(http::Response& res, int status, std::string bytes);
// The same for bytes in pieces that `keep` holds valid, written to the
// client without being joined.
void JSONBlob(http::Response& res, int status, std::vector<std::string_view> parts, std::shared_ptr<const void> keep);
void Text(http::Response& res, int status, std::string text);

// The shared mapping: ErrNotFound 404, ErrConflict 409, ErrInternalServerError
// and every other error (wrapped ones included) 500, with the error's text.
int StatusOf(const Error& err);
void Fail(const http::Request& req, http::Response& res, const Error& err);
// 422 with the reading error's text as a bare JSON string.
void Unreadable(const http::Request& req, http::Response& res, const Error& err);

// Answers a use case's outcome: its value as JSON with `status`, or its error
// by the shared mapping.
template <class T>
void Reply(const http::Request& req, http::Response& res, int status, const Result<T>& outcome) {
  if (!outcome.ok()) return Fail(req, res, outcome.error());
  JSON(req, res, status, outcome.value());
}

// Answers a stored record as its read-only XML view under `root`, or its
// error by the shared mapping.
template <class T>
void ReplyXML(const http::Request& req, http::Response& res, const Result<T>& record, std::string_view root) {
  if (!record.ok()) return Fail(req, res, record.error());
  Result<std::string> xml = nxml::MarshalPlainXML(*record, root);
  if (!xml.ok()) return Fail(req, res, xml.error());
  Blob(res, 200, kXMLType, std::move(*xml));
}

}  // namespace vesk::rest
