#include "vetDocument/delivery/http/vetDocument_handler.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "config/params.h"
#include "nxml/nxml.h"
#include "nxml/utf8.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::vetDocument {
namespace {

// The short escapes of Go's quoting.
constexpr std::pair<char32_t, std::string_view> kShortEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\a', "\\a"}, {'\b', "\\b"}, {'\f', "\\f"},
    {'\n', "\\n"}, {'\r', "\\r"},  {'\t', "\\t"}, {'\v', "\\v"},
};

// Go's %+q of one text: printable ASCII as it is, short escapes where they
// exist, every other character as \u or \U with its code point, and each
// byte that is not valid UTF-8 as \x with its value.
void AppendQuotedASCII(std::string_view s, std::string& out) {
  char escaped[16];
  out += '"';
  while (!s.empty()) {
    const nxml::detail::Rune r = nxml::detail::DecodeRune(s);
    const unsigned char c = static_cast<unsigned char>(s.front());
    s.remove_prefix(r.width);
    const auto* short_escape = std::find_if(std::begin(kShortEscapes), std::end(kShortEscapes),
                                            [&](const auto& e) { return r.valid && e.first == r.value; });
    if (short_escape != std::end(kShortEscapes)) {
      out += short_escape->second;
    } else if (!r.valid || r.value < 0x20 || r.value == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else if (r.value < 0x7F) {
      out += static_cast<char>(r.value);
    } else {
      std::snprintf(escaped, sizeof escaped, r.value < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(r.value));
      out += escaped;
    }
  }
  out += '"';
}

}  // namespace

std::string QuotedASCII(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ' ';
    AppendQuotedASCII(texts[i], out);
  }
  return out + "]";
}

void VetDocumetntHandler::ProcessIncoming(http::Request& req, http::Response& res) const {
  std::vector<std::string> uuids;
  if (Error err = rest::Bind(req, uuids)) return rest::Unreadable(req, res, err);
  std::printf("ProcessIncoming handler for vetdocuments: %s\n", QuotedASCII(uuids).c_str());
  std::fflush(stdout);
  // Failures reach the log and the application queue, not the caller.
  (void)VDUsecase->ProcessIncoming(config::Settings().UserLogin, std::string(req.Param("entguid")), uuids);
  res.status = 200;
  res.body.clear();
}

void VetDocumetntHandler::FetchAllIncomingFromVesk(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "enterprise uuid:  %s\n", entguid.c_str());
  // A lock refusal or a failure shows in the log and the application queue.
  (void)VDUsecase->FetchAllIncomingFromVesk(config::Settings().UserLogin, entguid);
  rest::JSON(req, res, 200, std::string());
}

void VetDocumetntHandler::GetByUUID(http::Request& req, http::Response& res) const {
  rest::Reply(req, res, 200, VDUsecase->GetByUUID(std::string(req.Param("entguid")), std::string(req.Param("uuid"))));
}

void VetDocumetntHandler::GetByUUIDXML(http::Request& req, http::Response& res) const {
  Result<models::VetDocument> d =
      VDUsecase->GetByUUID(std::string(req.Param("entguid")), std::string(req.Param("uuid")));
  if (!d.ok()) return rest::Fail(req, res, d.error());
  Result<std::string> xml = nxml::MarshalPlainXML(*d, "VetDocument");
  if (!xml.ok()) return rest::Fail(req, res, xml.error());
  res.status = 200;
  res.Set("Content-Type", std::string(rest::kXMLType));
  res.body = std::move(*xml);
}

void VetDocumetntHandler::getAllIncoming(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "getAllIncoming for entguid:  %s\n", entguid.c_str());
  std::string json;
  if (Error err = VDUsecase->GetByEnterpriseGuid(entguid, json)) return rest::Fail(req, res, err);
  rest::JSONBytesOwned(req, res, 200, std::move(json));
}

void VetDocumetntHandler::DeleteAll(http::Request& req, http::Response& res) const {
  if (Error err = VDUsecase->DeleteAll(std::string(req.Param("entguid")))) {
    return rest::JSON(req, res, 422, err.Text());
  }
  res.status = 200;
  res.body.clear();
}

void NewVetDocumentHandler(http::Server& server, std::shared_ptr<Usecase> usecase) {
  using H = VetDocumetntHandler;
  auto h = std::make_shared<const H>(H{std::move(usecase)});
  rest::Route(server, "POST", "myenterprise/:entguid/vetdocuments/processIncoming", h, &H::ProcessIncoming);
  rest::Route(server, "GET", "myenterprise/:entguid/vetdocuments/fetchAllIncomingFromVesk", h,
              &H::FetchAllIncomingFromVesk);
  rest::Route(server, "GET", "myenterprise/:entguid/vetdocument/:uuid", h, &H::GetByUUID);
  rest::Route(server, "GET", "myenterprise/:entguid/vetdocumentXML/:uuid", h, &H::GetByUUIDXML);
  rest::Route(server, "GET", "myenterprise/:entguid/vetdocuments", h, &H::getAllIncoming);
  rest::Route(server, "GET", "myenterprise/:entguid/vetdocuments/deleteAll", h, &H::DeleteAll);
}

}  // namespace vesk::vetDocument
