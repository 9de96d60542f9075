// One asynchronous request to the remote service, as this service queues it.
#pragma once

#include <cstdint>
#include <string>

#include "models/meta.h"
#include "models/veskTime.h"

namespace vesk::models {

// The placeholder that stands for the API key in every stored record and text.
inline constexpr std::string_view kApiKeyMask = "***your-api-key***";

struct Application {
  std::string Id;  // a version-4 UUID, the key in the store
  std::string Type;
  std::string ReferencedDocumentID;
  std::string EnterpriseGUID;
  std::string ApiKey;  // always the mask in stored and served records
  int32_t Attempts = 0;
  int32_t Total = 0;
  int32_t Count = 0;
  int32_t Offset = 0;
  std::string ApplicationID;  // the remote service's id
  std::string Status;
  std::string ServiceId;
  std::string IssuerId;
  VeskTime IssueDate;
  VeskTime RcvDate;
  std::string ErrorCode;
  std::string ErrorValue;
  std::string DataRawXML;
  std::string RequestRawXML;
  std::string ResponseRawXML;
  std::string GetResultRequestRawXML;
  std::string ResultRawXML;
};
constexpr auto describe(meta::Tag<Application>) {
  using T = Application;
  return meta::record<T>(
      "Application", meta::field("Id", &T::Id), meta::field("Type", &T::Type),
      meta::field("ReferencedDocumentID", &T::ReferencedDocumentID), meta::field("EnterpriseGUID", &T::EnterpriseGUID),
      meta::field("ApiKey", &T::ApiKey), meta::field("Attempts", &T::Attempts), meta::field("Total", &T::Total),
      meta::field("Count", &T::Count), meta::field("Offset", &T::Offset),
      meta::field("ApplicationID", &T::ApplicationID), meta::field("Status", &T::Status),
      meta::field("ServiceId", &T::ServiceId), meta::field("IssuerId", &T::IssuerId),
      meta::field("IssueDate", &T::IssueDate), meta::field("RcvDate", &T::RcvDate),
      meta::field("ErrorCode", &T::ErrorCode), meta::field("ErrorValue", &T::ErrorValue),
      meta::field("DataRawXML", &T::DataRawXML), meta::field("RequestRawXML", &T::RequestRawXML),
      meta::field("ResponseRawXML", &T::ResponseRawXML),
      meta::field("GetResultRequestRawXML", &T::GetResultRequestRawXML),
      meta::field("ResultRawXML", &T::ResultRawXML));
}

}  // namespace vesk::models
