#pragma once

// The id of a local notification made from a push message: 1000000 + (n mod 1000000000),
// the remainder taken non-negative, where n is the message's "notification_id" read as a
// decimal integer, else the fallback (the target service id for renewal and change-IP
// messages, 0 for the others). None when neither gives a signed 64-bit integer.
//
//   pushNotificationId({{"notification_id", "7"}}, "0") == 1000007

#include <optional>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

inline constexpr int kPushNotificationIdBase = 1000000;

std::optional<int> pushNotificationId(const json::Json& data, std::string_view fallback);

}  // namespace korvel::app
