#pragma once

// LoginApprovalPending: asks the backend whether another device waits for this signed-in
// device to approve its sign-in, and offers the first such code once per run by making it
// the pending device link (which opens the device link page).
//
//   co_await LoginApprovalPending::check();        // after the first frame, on resume
//   LoginApprovalPending::markOffered(code);       // a code that came in an opened push
//
// A check runs only when signed in, not already running and not begun within the last
// 30 s (a failed check counts too). Failures are ignored. Static members; runs on the
// app's event loop.

#include <functional>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class LoginApprovalPending {
 public:
  static constexpr time::Duration kMinSpacing = std::chrono::seconds(30);

  // The code offered now, or none.
  static toolkit::async::Future<std::optional<std::string>> check();
  static void markOffered(const std::string& code);

  // Records an analytics action ("login_approval_pending_opened"); unset: a debug line.
  static void setActionRecorder(std::function<void(const std::string& action, const json::Json& props)> recorder);
  static bool hasActionRecorder();
  // The clock of the 30 s gate; unset: the system clock.
  static void setClock(const time::Clock* clock);
  // Forgets the offered codes, the gate and the hooks (tests, a new world).
  static void reset();
};

}  // namespace korvel::app
