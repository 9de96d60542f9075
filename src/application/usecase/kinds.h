// The words of the application pipeline: the kinds of application, the
// local statuses an application passes through, the remote service id and
// the enterprise lock each list kind holds.
#pragma once

#include <cstdint>
#include <string_view>

#include "myBusinessEntity/usecase/locks.h"

namespace vesk::application {

// Kinds (Application.Type).
inline constexpr std::string_view kGetVetDocumentList = "GetVetDocumentList";
inline constexpr std::string_view kGetStockEntryList = "GetStockEntryList";
inline constexpr std::string_view kProcessIncoming = "ProcessIncoming";
inline constexpr std::string_view kResolveDiscrepancy = "ResolveDiscrepancy";
// Written by the outgoing consignment preparation; not queued (the
// operation is not complete), so New refuses it like any unknown kind.
inline constexpr std::string_view kOutgoingConsignment = "OutgoingConsignment";

// Statuses (Application.Status). The remote service answers a submission
// with a status of its own, normally kAccepted, which is stored as it comes.
inline constexpr std::string_view kOutgoing = "OUTGOING";            // stored, not yet submitted
inline constexpr std::string_view kAccepted = "ACCEPTED";            // submitted; its result is polled
inline constexpr std::string_view kInProcess = "IN_PROCESS";         // polled, not ready yet
inline constexpr std::string_view kCompleted = "COMPLETED";          // end state
inline constexpr std::string_view kRejected = "REJECTED";            // end state
// End state: a list page lied about its size, or came from elsewhere than
// asked or brought nothing before the total, so the list cannot go on.
inline constexpr std::string_view kWrongCount = "WRONG COUNT";
// End state: the answer to the submission refused it or could not be read,
// or the result could not be read kUnreadablePolls times in a row.
inline constexpr std::string_view kUnprocessable = "UNPROCESSABLE";

// Unreadable results in a row that end an application. Between readable
// ones, Application.Count holds how many the current row has (the pipeline
// has no other use for Count); a readable result sets it back to 0.
inline constexpr int32_t kUnreadablePolls = 3;

// A document's local status when it is stored from an incoming list: the
// only one from which it can be accepted. Its later statuses are kInProcess
// (acceptance queued), kRejected and kUnprocessable.
inline constexpr std::string_view kIncoming = "INCOMING";

inline constexpr std::string_view kServiceId = "vesk-g2b.service:2.1";

// The enterprise lock a list kind holds while it runs; empty for the other kinds.
inline std::string_view LockOf(std::string_view kind) {
  if (kind == kGetVetDocumentList) return myBusinessEntity::kGetVetDocumentLock;
  if (kind == kGetStockEntryList) return myBusinessEntity::kGetStockEntryLock;
  return {};
}

}  // namespace vesk::application
