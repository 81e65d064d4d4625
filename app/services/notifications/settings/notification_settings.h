#pragma once

// NotificationSettings: the account's notification choices, immutable: the master switch,
// connection alerts, the four reminder categories, how often reminders come, quiet hours,
// whether the permission was asked for, and e-mail notifications. The tray reads `enabled`
// and `connection_alerts`; the backend keeps its own copy of the server form, shared by
// every device of the account.
//
//   NotificationSettings s = co_await NotificationSettingsStore::load();
//   if (s.enabled() && s.connection_alerts()) ...;
//   NotificationSettings t = s.copyWith({.connection_alerts = false});
//   json::Json wire = s.toServerJson();                    // what the backend stores
//   NotificationSettings merged = s.mergeServerJson(prefs); // the backend's copy taken in

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// In this order; the name is the wire and storage form.
enum class ReminderCategory { onboarding, checkout, renewal, reengagement };
enum class ReminderFrequency { rare, normal, frequent };

std::string_view reminderCategoryName(ReminderCategory category);
std::string_view reminderFrequencyName(ReminderFrequency frequency);

struct NotificationSettingsChange {
  std::optional<bool> enabled;
  std::optional<bool> connection_alerts;
  std::optional<std::set<ReminderCategory>> categories;
  std::optional<ReminderFrequency> frequency;
  std::optional<bool> quietHours;
  std::optional<bool> permissionRequested;
  std::optional<bool> emailEnabled;
};

// The backend's copy holds a value of the wrong type for a switch.
class NotificationSettingsFormatError : public toolkit::async::AppException {
 public:
  explicit NotificationSettingsFormatError(std::string key)
      : AppException("NotificationSettingsFormatError", "notification setting \"" + key + "\" is not a flag") {}
};

class NotificationSettings {
 public:
  // The defaults: everything on, all four categories, normal frequency, quiet hours 22 to
  // 9, the permission not yet asked for.
  NotificationSettings() = default;

  bool enabled() const { return _enabled; }
  bool connection_alerts() const { return _connectionAlerts; }
  const std::set<ReminderCategory>& categories() const { return _categories; }
  ReminderFrequency frequency() const { return _frequency; }
  bool quietHours() const { return _quietHours; }
  int quietStartHour() const { return _quietStartHour; }
  int quietEndHour() const { return _quietEndHour; }
  bool permissionRequested() const { return _permissionRequested; }
  bool emailEnabled() const { return _emailEnabled; }

  // `enabled` and the category is chosen.
  bool allows(ReminderCategory category) const { return _enabled && _categories.contains(category); }
  // What the free plan requires: notifications and e-mail on, all four categories.
  bool allEnabledForFree() const;
  // A copy with notifications and e-mail on and all four categories; the rest stays.
  NotificationSettings withAllEnabledForFree() const;

  // A value not given stays; the quiet hours' start and end always stay.
  NotificationSettings copyWith(const NotificationSettingsChange& change) const;

  // The local form. A missing flag reads as its default; a flag of another type makes the
  // record unreadable (NotificationSettingsFormatError). "categories" is taken only as a list
  // (its known names; missing or not a list: all four), "frequency" only as a known name,
  // the quiet hours only as integers from 0 to 23; anything else reads as the default.
  static NotificationSettings fromJson(const json::Json& json);
  // "enabled", "connection_alerts", "categories" (names sorted), "frequency", "quiet_hours",
  // "quiet_start_hour", "quiet_end_hour", "permission_requested", "email_enabled".
  json::Json toJson() const;
  // Exactly "enabled", "onboarding", "checkout", "renewal", "reengagement", "frequency",
  // "quiet_hours", "email_enabled", in this order.
  json::Json toServerJson() const;
  // The backend's copy taken in: a category's flag decides its membership, a known
  // frequency replaces it, "enabled", "quiet_hours" and "email_enabled" replace theirs when
  // present and not null (another type throws NotificationSettingsFormatError); connection
  // alerts, quiet hours' times and the permission flag are never taken from the backend.
  NotificationSettings mergeServerJson(const json::Json& server) const;

  friend bool operator==(const NotificationSettings&, const NotificationSettings&) = default;
  // Combines the eight other fields and the number of categories.
  std::size_t hash() const;

 private:
  bool _enabled = true;
  bool _connectionAlerts = true;
  std::set<ReminderCategory> _categories = {ReminderCategory::onboarding, ReminderCategory::checkout,
                                            ReminderCategory::renewal, ReminderCategory::reengagement};
  ReminderFrequency _frequency = ReminderFrequency::normal;
  bool _quietHours = true;
  int _quietStartHour = 22;
  int _quietEndHour = 9;
  bool _permissionRequested = false;
  bool _emailEnabled = true;
};

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::NotificationSettings> {
  std::size_t operator()(const korvel::app::NotificationSettings& s) const { return s.hash(); }
};
