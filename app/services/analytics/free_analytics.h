#pragma once

// FreeAnalytics: the free tier's analytics events ("free_page_view", "free_connect_attempt",
// "free_upsell_click", ...), each handed with its properties to the app's one recorder
// (TrialOfferAnalytics::recordEvent) and to the debug log (tag "free_analytics"). Returns at
// once and never fails its caller.
//
//   FreeAnalytics::track("free_connect_failed", {{"placement", "free_page"}, {"reason", "free_network"}});

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class FreeAnalytics {
 public:
  static void track(const std::string& event, const json::Json& properties = json::Json::object());
};

}  // namespace korvel::app
