#pragma once

// FreeAnalytics: the free tier's analytics events. Until they are sent, each goes to the
// debug log (tag "free_analytics") as its name and its properties; failures are ignored.
//
//   FreeAnalytics::track("free_connect_failed", {{"placement", "home"}, {"reason", "free_network"}});

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class FreeAnalytics {
 public:
  static void track(const std::string& event, const json::Json& properties = json::Json::object());
};

}  // namespace korvel::app
