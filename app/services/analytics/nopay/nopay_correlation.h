#pragma once

// NopayCorrelation: what ties the app's own diagnostic and analytics events to a running
// test drive. The test drive's controller sets the three values when an attempt starts and
// clears them when it ends; the recorder, the connection events and the sign-in failure
// analytics add propsFor(name) to their events.
//
//   NopayCorrelation::propsFor("login_failed")
//       // {"nopay_attempt_id": "a-1", "nopay_trial_id": 7, "nopay_mode": "nopay"} while active

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class NopayCorrelation {
 public:
  static std::optional<std::string> attemptId;
  static std::optional<std::int64_t> trialId;
  static bool active;

  // While active with an attempt id: {"nopay_attempt_id", "nopay_trial_id" (when set),
  // "nopay_mode": "nopay"}; otherwise an empty object.
  static json::Json props();
  // props() for the events a test drive follows ("tunnel_reconnecting", "tunnel_restored",
  // "tunnel_no_traffic", "disconnected", "connect_stuck", "app_lifecycle", "login_failed",
  // "signup_failed" and every "checkout_attempt_*"); an empty object for every other name.
  static json::Json propsFor(std::string_view eventName);
  // Attempt none, trial none, not active.
  static void clear();
};

}  // namespace korvel::app
