// The words of the application pipeline: the kinds of application, the
// local statuses an application passes through, and the remote service id.
#pragma once

#include <string_view>

namespace vesk::application {

// Kinds (Application.Type).
inline constexpr std::string_view kGetVetDocumentList = "GetVetDocumentList";
inline constexpr std::string_view kGetStockEntryList = "GetStockEntryList";
inline constexpr std::string_view kProcessIncoming = "ProcessIncoming";
inline constexpr std::string_view kResolveDiscrepancy = "ResolveDiscrepancy";

// Statuses (Application.Status). The remote service answers a submission
// with a status of its own, normally kAccepted, which is stored as it comes.
inline constexpr std::string_view kOutgoing = "OUTGOING";            // stored, not yet submitted
inline constexpr std::string_view kAccepted = "ACCEPTED";            // submitted; its result is polled
inline constexpr std::string_view kInProcess = "IN_PROCESS";         // polled, not ready yet
inline constexpr std::string_view kCompleted = "COMPLETED";          // end state
inline constexpr std::string_view kRejected = "REJECTED";            // end state
inline constexpr std::string_view kWrongCount = "WRONG COUNT";       // end state: a list page lied about its size
inline constexpr std::string_view kUnprocessable = "UNPROCESSABLE";  // end state: the submission was refused

inline constexpr std::string_view kServiceId = "vesk-g2b.service:2.1";

}  // namespace vesk::application
