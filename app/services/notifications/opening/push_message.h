#pragma once

// A push message as the app receives it: its data map (text keys; values read as text,
// push_data.h), an optional notification part with a title and a body, and when it was sent.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct PushNotificationPart {
  std::string title;
  std::string body;
};

struct PushMessage {
  json::Json data = json::Json::object();
  std::optional<PushNotificationPart> notification;
  std::optional<time::WallTime> sentTime;
};

}  // namespace korvel::app
