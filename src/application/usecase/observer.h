// What the pipeline tells of the applications it moves, for monitoring: each
// step once it is stored, with the application's kind (Application.Type).
#pragma once

#include <string_view>

namespace vesk::application {

enum class Event {
  kCreated,        // queued "OUTGOING" (a list's next page included)
  kSubmitted,      // the submission was answered with an application status
  kPolled,         // a result request was answered, whatever it said
  kCompleted,      // completed and merged into the store
  kRejected,       // ended "REJECTED"
  kUnprocessable,  // ended "UNPROCESSABLE"
};
inline constexpr int kEventCount = 6;

// Called on the pipeline's threads; must be thread-safe and quick.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Happened(Event event, std::string_view type) = 0;
};

}  // namespace vesk::application
