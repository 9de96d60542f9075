// The words of the application pipeline: the local statuses an
// application passes through and the remote service id. The kinds of
// application are their modules' (see kind.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace vesk::application {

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

inline constexpr std::string_view kServiceId = "vesk-g2b.service:2.1";

}  // namespace vesk::application
