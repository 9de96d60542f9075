// The remote application service's answers, read from XML only: the answer
// to a submission and the answer to a result request with its result lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/blocks.h"
#include "models/meta.h"
#include "models/vetdocument.h"

namespace vesk::models {

// The answer to a submission.
struct Envelope {
  std::string ApplicationID;
  std::string Status;
  VeskTime RcvDate;
};
constexpr auto describe(meta::Tag<Envelope>) {
  using T = Envelope;
  // Each tag is an element path from Body downwards, one '>' per level, so all three fields are
  // read from the same application element of the submission answer.
  return meta::record<T>(
      "Envelope", meta::field("ApplicationID", &T::ApplicationID, "Body>submitApplicationResponse>application>applicationId"),
      meta::field("Status", &T::Status, "Body>submitApplicationResponse>application>status"),
      meta::field("RcvDate", &T::RcvDate, "Body>submitApplicationResponse>application>rcvDate"));
}

// The paging attributes come from the embedded TotalCountOffset, and the documents come from the
// vetDocument elements of the list.
struct VetDocumentList : TotalCountOffset {
  std::optional<std::vector<VetDocument>> VetDocuments;
};
constexpr auto describe(meta::Tag<VetDocumentList>) {
  using T = VetDocumentList;
  // The embed puts TotalCountOffset's fields into this record, so Total, Count and Offset are read
  // as attributes of the same list element that holds the documents.
  return meta::record<T>("VetDocumentList", meta::embed<T, TotalCountOffset>("TotalCountOffset"),
                         meta::field("VetDocuments", &T::VetDocuments, "vetDocument"));
}

// Built the same way as VetDocumentList, but its items are the stockEntry elements.
struct StockEntryList : TotalCountOffset {
  std::optional<std::vector<StockEntry>> StockEntries;
};
constexpr auto describe(meta::Tag<StockEntryList>) {
  using T = StockEntryList;
  return meta::record<T>("StockEntryList", meta::embed<T, TotalCountOffset>("TotalCountOffset"),
                         meta::field("StockEntries", &T::StockEntries, "stockEntry"));
}

// The error a rejection carries: its code attribute and its text.
struct ResultError {
  std::string Value;
  std::string Code;
};
constexpr auto describe(meta::Tag<ResultError>) {
  // Value is read from the error element and Code from the code attribute; the attr suffix on a
  // tag marks a field that is read from an attribute.
  return meta::record<ResultError>("ResultError", meta::field("Value", &ResultError::Value, "error"),
                                   meta::field("Code", &ResultError::Code, "code,attr"));
}

struct GetVetDocumentListResponse {
  // The type name is qualified because the member has the same name, and inside the struct the
  // bare name then means the member.
  models::VetDocumentList VetDocumentList;
};
constexpr auto describe(meta::Tag<GetVetDocumentListResponse>) {
  using T = GetVetDocumentListResponse;
  return meta::record<T>("GetVetDocumentListResponse",
                         meta::field("VetDocumentList", &T::VetDocumentList, "vetDocumentList"));
}

// The stock entry list of a stock list or of a discrepancy resolution.
struct StockEntryListResponse {
  models::StockEntryList StockEntryList;
};
constexpr auto describe(meta::Tag<StockEntryListResponse>) {
  using T = StockEntryListResponse;
  return meta::record<T>("StockEntryListResponse",
                         meta::field("StockEntryList", &T::StockEntryList, "stockEntryList"));
}

// The two stock-list answers share StockEntryListResponse and are told apart only by the element
// name that each field reads.
struct ApplicationResult {
  models::GetVetDocumentListResponse GetVetDocumentListResponse;
  StockEntryListResponse GetStockEntryListResponse;
  StockEntryListResponse ResolveDiscrepancyResponse;
};
constexpr auto describe(meta::Tag<ApplicationResult>) {
  using T = ApplicationResult;
  return meta::record<T>(
      "ApplicationResult",
      meta::field("GetVetDocumentListResponse", &T::GetVetDocumentListResponse, "getVetDocumentListResponse"),
      meta::field("GetStockEntryListResponse", &T::GetStockEntryListResponse, "getStockEntryListResponse"),
      meta::field("ResolveDiscrepancyResponse", &T::ResolveDiscrepancyResponse, "resolveDiscrepancyResponse"));
}

// The answer to a result request.
struct Response {
  std::string ApplicationId;
  std::string Status;
  VeskTime RcvDate;
  ResultError Error;
  ApplicationResult Result;
};
constexpr auto describe(meta::Tag<Response>) {
  using T = Response;
  // All five paths stop at the same application element of the result answer, and ResultError and
  // ApplicationResult resolve their own tags below errors and result.
  return meta::record<T>(
      "Response",
      meta::field("ApplicationId", &T::ApplicationId, "Body>receiveApplicationResultResponse>application>applicationId"),
      meta::field("Status", &T::Status, "Body>receiveApplicationResultResponse>application>status"),
      meta::field("RcvDate", &T::RcvDate, "Body>receiveApplicationResultResponse>application>rcvDate"),
      meta::field("Error", &T::Error, "Body>receiveApplicationResultResponse>application>errors"),
      meta::field("Result", &T::Result, "Body>receiveApplicationResultResponse>application>result"));
}

}  // namespace vesk::models
