// The incoming veterinary documents of an own enterprise over REST: fetching
// them from the remote service, listing, reading one as JSON or XML,
// clearing them, and accepting consignments.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "httpserver/server.h"
#include "vetDocument/usecase/vetDocument_usecase.h"

namespace vesk::vetDocument {

struct VetDocumetntHandler {
  std::shared_ptr<Usecase> VDUsecase;

  void ProcessIncoming(http::Request& req, http::Response& res) const;
  void FetchAllIncomingFromVesk(http::Request& req, http::Response& res) const;
  void GetByUUID(http::Request& req, http::Response& res) const;
  void GetByUUIDXML(http::Request& req, http::Response& res) const;
  void getAllIncoming(http::Request& req, http::Response& res) const;
  void DeleteAll(http::Request& req, http::Response& res) const;
};

void NewVetDocumentHandler(http::Server& server, std::shared_ptr<Usecase> usecase);

// The texts as a bracketed, blank-separated list of double-quoted texts in
// which everything but printable ASCII is escaped: ["a" "\u0444"].
std::string QuotedASCII(const std::vector<std::string>& texts);

}  // namespace vesk::vetDocument
