/*
 * Routes the REST calls on an enterprise's vet documents to the usecase. Each handler reads the
 * enterprise GUID, and for single documents the UUID, from the path. It passes them to `VDUsecase`
 * and turns the result into the reply: JSON, XML, a stream, a queued answer, or an empty 200.
 * `NewVetDocumentHandler` makes one handler and binds each method to its path.
 */
#include "vetDocument/delivery/http/vetDocument_handler.h"

#include <cstdio>
#include <utility>

#include "application/delivery/http/queued.h"
#include "config/params.h"
#include "log/escape.h"
#include "nxml/errors.h"
#include "rest/bind.h"
#include "rest/respond.h"
#include "rest/route.h"

namespace vesk::vetDocument {

// An empty list gives "[]". A single space separates the quoted texts, with none after the last
// one, so {"a","b"} gives ["a" "b"].
std::string QuotedASCII(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out += ' ';
    out += nxml::detail::Quote(texts[i], /*ascii=*/true);
  }
  return out + "]";
}

void VetDocumetntHandler::ProcessIncoming(http::Request& req, http::Response& res) const {
  std::vector<std::string> uuids;
  // An unreadable body is answered by `rest::Unreadable`, and the usecase is never called.
  if (Error err = rest::Bind(req, uuids)) return rest::Unreadable(req, res, err);
  // The UUIDs are quoted as ASCII first, so control bytes from the body cannot break the log line.
  // The flush makes the line appear before the usecase starts its work.
  std::printf("ProcessIncoming handler for vetdocuments: %s\n", QuotedASCII(uuids).c_str());
  std::fflush(stdout);
  // Failures reach the log and the application queue, not the caller.
  (void)VDUsecase->ProcessIncoming(config::Settings().UserLogin, std::string(req.Param("entguid")), uuids);
  res.status = 200;
  res.body.clear();
}

void VetDocumetntHandler::FetchAllIncomingFromVesk(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "enterprise uuid:  %s\n", log::Escaped(entguid).c_str());
  // The usecase's result goes to `AnswerQueued`, which writes the whole reply.
  application::AnswerQueued(req, res, VDUsecase->FetchAllIncomingFromVesk(config::Settings().UserLogin, entguid));
}

void VetDocumetntHandler::GetByUUID(http::Request& req, http::Response& res) const {
  rest::Reply(req, res, 200, VDUsecase->GetByUUID(std::string(req.Param("entguid")), std::string(req.Param("uuid"))));
}

void VetDocumetntHandler::GetByUUIDXML(http::Request& req, http::Response& res) const {
  // This is the same lookup as `GetByUUID`, but the document is written as XML under the name
  // "VetDocument".
  rest::ReplyXML(req, res, VDUsecase->GetByUUID(std::string(req.Param("entguid")), std::string(req.Param("uuid"))),
                 "VetDocument");
}

void VetDocumetntHandler::getAllIncoming(http::Request& req, http::Response& res) const {
  const std::string entguid(req.Param("entguid"));
  std::fprintf(stderr, "getAllIncoming for entguid:  %s\n", log::Escaped(entguid).c_str());
  // The list goes out through `JSONStreamed` with status 200, rather than being built as a single
  // reply body first.
  rest::JSONStreamed(req, res, 200, VDUsecase->GetByEnterpriseGuid(entguid));
}

void VetDocumetntHandler::DeleteAll(http::Request& req, http::Response& res) const {
  // A failure is answered with 422 and the error's text as JSON. Success gives 200 with an empty
  // body.
  if (Error err = VDUsecase->DeleteAll(std::string(req.Param("entguid")))) {
    return rest::JSON(req, res, 422, err.Text());
  }
  res.status = 200;
  res.body.clear();
}

void NewVetDocumentHandler(http::Server& server, std::shared_ptr<Usecase> usecase) {
  using H = VetDocumetntHandler;
  // One shared const handler serves every route. It owns the usecase, so the usecase lives as long
  // as any route holds the handler.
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
