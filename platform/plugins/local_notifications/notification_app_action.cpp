/*
 * Builds the strings that carry a notification press to the application over D-Bus: the detailed
 * action key, and the object path to call on.
 */
#include "platform/plugins/local_notifications/notification_app_action.h"

#include "platform/plugins/local_notifications/launch_details.h"

namespace korvel::plugins {

namespace {

constexpr std::string_view kTargetSeparator = "::";

}  // namespace

std::optional<std::string> notificationActionKey(const NotificationResponse& response) {
  const std::optional<std::string> text = notificationLaunchText(response);
  if (!text) return std::nullopt;
  return std::string(kQualifiedNotificationAction) + std::string(kTargetSeparator) + *text;
}

std::string applicationObjectPath(std::string_view busName) {
  std::string path = "/";
  // Other characters pass through unchanged: "org.my-app" gives "/org/my_app".
  for (const char c : busName) path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
  return path;
}

}  // namespace korvel::plugins
