/*
 * Adds a running attempt's ids to selected events, from static values that callers set directly.
 * propsFor picks by event name and leaves the rest to props. Since props reads the values anew at
 * each call, clear takes effect with the next event.
 */
#include "app/services/analytics/nopay/nopay_correlation.h"

#include <array>

namespace korvel::app {

std::optional<std::string> NopayCorrelation::attemptId;
std::optional<std::int64_t> NopayCorrelation::trialId;
bool NopayCorrelation::active = false;

json::Json NopayCorrelation::props() {
  json::Json out = json::Json::object();
  // An attempt id left set while active is false adds nothing.
  if (!active || !attemptId) return out;
  out["nopay_attempt_id"] = *attemptId;
  if (trialId) out["nopay_trial_id"] = *trialId;
  out["nopay_mode"] = "nopay";
  return out;
}

json::Json NopayCorrelation::propsFor(std::string_view eventName) {
  static constexpr std::array<std::string_view, 8> kFollowed = {
      "tunnel_reconnecting", "tunnel_restored", "tunnel_no_traffic", "disconnected",
      "connect_stuck",       "app_lifecycle",   "login_failed",      "signup_failed"};
  bool followed = eventName.starts_with("checkout_attempt_");
  for (std::string_view name : kFollowed) followed = followed || eventName == name;
  return followed ? props() : json::Json::object();
}

void NopayCorrelation::clear() {
  attemptId.reset();
  trialId.reset();
  active = false;
}

}  // namespace korvel::app
