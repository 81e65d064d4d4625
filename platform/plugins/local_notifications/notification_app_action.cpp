#include "platform/plugins/local_notifications/notification_app_action.h"

#include "platform/plugins/local_notifications/launch_details.h"

namespace korvel::plugins {

namespace {

constexpr std::string_view kAppPrefix = "app.";
constexpr std::string_view kTargetSeparator = "::";

}  // namespace

std::optional<std::string> notificationActionKey(const NotificationResponse& response) {
  const std::optional<std::string> text = notificationLaunchText(response);
  if (!text) return std::nullopt;
  return std::string(kAppPrefix) + std::string(kNotificationAppAction) + std::string(kTargetSeparator) + *text;
}

std::optional<DetailedAppAction> parseDetailedAppAction(std::string_view key) {
  if (!key.starts_with(kAppPrefix)) return std::nullopt;
  key.remove_prefix(kAppPrefix.size());
  const auto separator = key.find(kTargetSeparator);
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  return DetailedAppAction{std::string(key.substr(0, separator)),
                           std::string(key.substr(separator + kTargetSeparator.size()))};
}

std::string applicationObjectPath(std::string_view busName) {
  std::string path = "/";
  for (const char c : busName) path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
  return path;
}

}  // namespace korvel::plugins
