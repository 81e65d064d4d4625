#pragma once

// NotificationSettings: the account's notification switches, immutable. The tray reads
// `enabled` and `connection_alerts`; the tray settings page changes connection alerts
// through a copy.
//
//   NotificationSettings s = co_await NotificationSettingsStore::load();
//   if (s.enabled() && s.connection_alerts()) ...;
//   NotificationSettings t = s.copyWith({.connection_alerts = false});

#include <optional>

#include "lib/json/json.h"

namespace korvel::app {

struct NotificationSettingsChange {
  std::optional<bool> enabled;
  std::optional<bool> connection_alerts;
};

class NotificationSettings {
 public:
  // The defaults: notifications enabled, connection alerts on.
  NotificationSettings() = default;

  bool enabled() const { return _enabled; }
  bool connection_alerts() const { return _connectionAlerts; }

  NotificationSettings copyWith(const NotificationSettingsChange& change) const;

  // "enabled" and "connection_alerts", each taken only when it is a JSON boolean; anything
  // else reads as the default.
  static NotificationSettings fromJson(const json::Json& json);
  json::Json toJson() const;

  friend bool operator==(const NotificationSettings&, const NotificationSettings&) = default;

 private:
  bool _enabled = true;
  bool _connectionAlerts = true;
};

}  // namespace korvel::app
