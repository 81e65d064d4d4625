// The events of the Draxo driver: key rotations and failed renewals.

#include <chrono>

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"

namespace korvel::app {

using namespace connection_events_detail;

namespace {

constexpr time::Duration kRenewFailedEvery = std::chrono::seconds(600);
constexpr std::size_t kReasonChars = 120;
constexpr std::size_t kDetailChars = 240;

}  // namespace

void ConnectionEvents::draxoKeyRotated(const std::string& serviceId) {
  try {
    send("draxo_key_rotated", {{"service_id", serviceId}, {"protocol", kDraxo}}).ignore();
  } catch (...) {
  }
}

void ConnectionEvents::draxoRenewFailed(const std::optional<std::string>& detail, const std::string& reason,
                                        const std::string& serviceId, const std::string& stage) {
  try {
    State& s = state();
    // The key takes the full reason, before it is capped for the event, so two long reasons that
    // differ only past 120 characters are throttled separately.
    const std::string key = serviceId + "|" + stage + "|" + reason;
    const time::WallTime at = now();
    const auto last = s.renewFailedSent.find(key);
    // A repeat within 600 s of the last event sent for the key is dropped: after one at 12:00:00,
    // a failure at 12:09:59 is silent and one at 12:10:00 goes out. Dropped calls leave the stored
    // time alone, so they don't prolong the silence. The at >= test lets the event through when
    // the wall clock was set back.
    if (last != s.renewFailedSent.end() && at >= last->second && at - last->second < kRenewFailedEvery) return;
    s.renewFailedSent[key] = at;
    json::Json props = json::Json::object();
    props["service_id"] = serviceId;
    props["protocol"] = kDraxo;
    props["reason"] = cap(reason, kReasonChars).value_or("");
    props["stage"] = stage;
    if (detail && !detail->empty()) props["detail"] = cap(detail, kDetailChars).value_or("");
    send("draxo_renew_failed", props).ignore();
  } catch (...) {
  }
}

}  // namespace korvel::app
