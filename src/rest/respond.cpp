/*
 * Sets the status, content type and body of an http::Response for route handlers. JSON goes out
 * compact, or indented when the request carries the "pretty" query parameter, and always ends with
 * a line break. Errors map to a status through StatusOf and go out as a ResponseError body.
 */
#include "rest/respond.h"

#include "json/encode.h"
#include "models/errors.h"

namespace vesk::json {
// Instantiates json::Marshal for ResponseError in this file, the type that Fail encodes.
template Error Marshal<rest::ResponseError>(const rest::ResponseError& v, std::string& out);
}  // namespace vesk::json

namespace vesk::rest {

void InternalServerError(http::Response& res) {
  // The body is a fixed text rather than the output of Marshal, so this answer cannot fail in
  // turn.
  Blob(res, 500, kJSONType, "{\"message\":\"Internal Server Error\"}\n");
}

void JSONBytes(const http::Request& req, http::Response& res, int status, std::string_view compact) {
  res.status = status;
  res.Set("Content-Type", std::string(kJSONType));
  res.body.clear();
  // Indent writes into the body that was just cleared, so nothing from an earlier body remains.
  if (req.HasQueryParam("pretty")) {
    json::Indent(compact, res.body);
  } else {
    res.body.assign(compact);
  }
  res.body += '\n';
}

void JSONBytesOwned(const http::Request& req, http::Response& res, int status, std::string&& compact) {
  // Only the indented form needs a second buffer; it goes through JSONBytes, which reads compact
  // as a view.
  if (req.HasQueryParam("pretty")) return JSONBytes(req, res, status, std::string_view(compact));
  // Appends the same line break JSONBytes would add, then moves the string in so it is never
  // copied.
  compact += '\n';
  JSONBlob(res, status, std::move(compact));
}

void Blob(http::Response& res, int status, std::string_view type, std::string bytes) {
  res.status = status;
  res.Set("Content-Type", std::string(type));
  res.body = std::move(bytes);
}

void JSONBlob(http::Response& res, int status, std::string bytes) { Blob(res, status, kJSONType, std::move(bytes)); }

// The views in parts point into memory that keep owns; moving keep into the response ties that
// memory's life to the response.
void JSONBlob(http::Response& res, int status, std::vector<std::string_view> parts, std::shared_ptr<const void> keep) {
  res.status = status;
  res.Set("Content-Type", std::string(kJSONType));
  res.body.clear();
  res.parts = std::move(parts);
  res.keep = std::move(keep);
}

void Text(http::Response& res, int status, std::string text) { Blob(res, status, kTextType, std::move(text)); }

// Order matters only if an error matches both; otherwise ErrConflict gives 409 and anything
// unmatched gives 500.
int StatusOf(const Error& err) {
  if (err.SameAs(models::ErrNotFound())) return 404;
  if (err.SameAs(models::ErrConflict())) return 409;
  return 500;
}

void Fail(const http::Request& req, http::Response& res, const Error& err) {
  JSON(req, res, StatusOf(err), ResponseError{err.Text()});
}

// Marshals the text itself, so "bad field" becomes the body "\"bad field\"" plus a line break.
void Unreadable(const http::Request& req, http::Response& res, const Error& err) {
  JSON(req, res, 422, err.Text());
}

}  // namespace vesk::rest
