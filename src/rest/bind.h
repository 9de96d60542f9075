// Reading a request body into a record by its content type: JSON; XML, the
// record's fields found by their XML names (local names, any prefix); or
// URL-encoded form data, fields found by name with letter case ignored.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "httpserver/server.h"
#include "json/json.h"
#include "models/meta.h"
#include "models/veskTime.h"
#include "rest/respond.h"
#include "xml/decode.h"

namespace vesk::rest {

enum class BodyKind { kJSON, kXML, kForm, kOther };

// The kind named by the Content-Type header (parameters and letter case
// ignored).
BodyKind KindOf(const http::Request& req);
Error UnsupportedMediaType(const http::Request& req);

using FormValues = std::vector<std::pair<std::string, std::string>>;
Result<FormValues> ParseForm(std::string_view body);

namespace form {

// The values given for a field: exact name first, else ignoring letter case.
std::vector<const std::string*> Find(const FormValues& values, std::string_view name);
Error Scalar(std::string_view name, const std::string& text, std::string& out);
Error Scalar(std::string_view name, const std::string& text, int32_t& out);
Error Scalar(std::string_view name, const std::string& text, float& out);
Error Scalar(std::string_view name, const std::string& text, bool& out);
Error Scalar(std::string_view name, const std::string& text, models::VeskTime& out);

template <class M>
constexpr bool kScalar = std::is_same_v<M, std::string> || std::is_same_v<M, int32_t> ||
                         std::is_same_v<M, float> || std::is_same_v<M, bool> ||
                         std::is_same_v<M, models::VeskTime>;

template <class T>
Error Fill(const FormValues& values, T& record);

template <class T, class D>
Error FillEntry(const FormValues& values, T& record, const D& d) {
  if constexpr (meta::is_embed<D>::value) {
    return Fill(values, D::get(record));
  } else if constexpr (meta::is_field<D>::value) {
    using M = typename D::member_type;
    if constexpr (kScalar<M>) {
      std::vector<const std::string*> found = Find(values, d.name);
      return found.empty() ? Error() : Scalar(d.name, *found.front(), d.get(record));
    } else if constexpr (std::is_same_v<M, std::optional<std::vector<std::string>>>) {
      std::vector<const std::string*> found = Find(values, d.name);
      if (!found.empty()) {
        d.get(record).emplace();
        for (const std::string* v : found) d.get(record)->push_back(*v);
      }
      return Error();
    } else if constexpr (meta::Described<M>) {
      return Fill(values, d.get(record));  // nested records read the same values
    } else {
      return Error();  // lists of records and maps have no form encoding
    }
  } else {
    return Error();
  }
}

template <class T>
Error Fill(const FormValues& values, T& record) {
  Error err;
  meta::for_each(meta::descriptor<T>(), [&](const auto& d) {
    if (!err) err = FillEntry(values, record, d);
  });
  return err;
}

}  // namespace form

template <class T>
Error Bind(const http::Request& req, T& value) {
  if (req.body.empty()) return Error::New("request body is empty");
  switch (KindOf(req)) {
    case BodyKind::kJSON:
      return json::Unmarshal(req.body, value);
    case BodyKind::kXML:
      if constexpr (meta::Described<T>) return xml::DecodeElement(req.body, value);
      break;
    case BodyKind::kForm:
      if constexpr (meta::Described<T>) {
        Result<FormValues> values = ParseForm(req.body);
        return values.ok() ? form::Fill(*values, value) : values.error();
      }
      break;
    case BodyKind::kOther:
      break;
  }
  return UnsupportedMediaType(req);
}

// The shape of every handler that takes a body: read it into a Body (422
// when it cannot be read), run the use case on it, and answer what it
// returns (a Result) as Reply does.
template <class Body, class UseCase>
void BindAndReply(const http::Request& req, http::Response& res, int status, UseCase&& usecase) {
  Body body{};
  if (Error err = Bind(req, body)) return Unreadable(req, res, err);
  Reply(req, res, status, usecase(body));
}

}  // namespace vesk::rest
