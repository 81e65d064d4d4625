#include "app/services/analytics/free_analytics.h"

// Lives apart from the free tier's models: the recorder's own folders build on the models, so
// only this file, which nothing includes, may reach the recorder.

#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/log/log.h"

namespace korvel::app {

void FreeAnalytics::track(const std::string& event, const json::Json& properties) {
  try {
    const json::Json props = properties.is_object() ? properties : json::Json::object();
    std::string line = event;
    for (const auto& [key, value] : props.items()) {
      line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    log::debug("free_analytics", line);
    TrialOfferAnalytics::recordEvent(event, props).ignore();
  } catch (...) {
    // An event that cannot be recorded changes nothing.
  }
}

}  // namespace korvel::app
