#pragma once

// The notification response that started this run of the app, as text. The session bus starts
// the app for a notification pressed after it ended (application_service.h) with this text as
// the parameter of its "notification" action; whatever else starts the app (a script, a
// test) may pass it in the environment variable KORVEL_NOTIFICATION_LAUNCH. Either way it is
// one JSON object of at most 16 KiB:
//
//   KORVEL_NOTIFICATION_LAUNCH='{"id":41001,"action":"service_renewal:7","payload":"...","type":"action"}'
//
// "payload" (text) is required; "id" (integer), "action" (text) and "type" ("notification",
// the default, "action" or "dismissed") are optional. Anything else reads as no launch.

#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/local_notifications/local_notifications.h"

namespace korvel::plugins {

inline constexpr const char* kNotificationLaunchVariable = "KORVEL_NOTIFICATION_LAUNCH";
inline constexpr std::size_t kMaxNotificationLaunchBytes = 16 * 1024;

// The response the text describes; none for an empty or malformed text.
std::optional<NotificationResponse> notificationLaunchFromText(std::string_view text);

// The text of `response` that notificationLaunchFromText reads back; none when it would
// exceed kMaxNotificationLaunchBytes.
std::optional<std::string> notificationLaunchText(const NotificationResponse& response);

// The response in KORVEL_NOTIFICATION_LAUNCH; none when it is unset or malformed.
std::optional<NotificationResponse> notificationLaunchFromEnvironment();

}  // namespace korvel::plugins
