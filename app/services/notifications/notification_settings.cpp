/*
 * Copies the settings with some switches replaced and converts them to and from JSON. Reading goes
 * through copyWith, so a document with one usable switch keeps that one and takes the default for
 * the other. Reading and writing use the same two keys, so a key must change in both places.
 */
#include "app/services/notifications/notification_settings.h"

namespace korvel::app {

namespace {

bool boolAt(const json::Json& json, const char* key, bool fallback) {
  if (!json.is_object()) return fallback;
  const auto it = json.find(key);
  return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace

NotificationSettings NotificationSettings::copyWith(const NotificationSettingsChange& change) const {
  NotificationSettings next = *this;
  // An unset change keeps the current switch, while an explicit false is a value and replaces it.
  next._enabled = change.enabled.value_or(_enabled);
  next._connectionAlerts = change.connection_alerts.value_or(_connectionAlerts);
  return next;
}

NotificationSettings NotificationSettings::fromJson(const json::Json& json) {
  const NotificationSettings defaults;
  return defaults.copyWith({.enabled = boolAt(json, "enabled", defaults._enabled),
                            .connection_alerts = boolAt(json, "connection_alerts", defaults._connectionAlerts)});
}

json::Json NotificationSettings::toJson() const {
  return json::Json{{"enabled", _enabled}, {"connection_alerts", _connectionAlerts}};
}

}  // namespace korvel::app
