/*
 * Converts an account's notification choices to and from their local and backend JSON forms, and
 * derives changed copies of them. Reading the local form starts from the defaults, while taking in
 * the backend's form starts from the existing settings, so an unusable frequency falls back to the
 * default in one and to the current choice in the other. The deriving methods edit a copy through
 * its private members and leave the source object as it was. Two constant tables and the two name
 * functions serve both directions of the conversion.
 */
#include "app/services/notifications/settings/notification_settings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace korvel::app {

namespace {

// The size of this table also defines "all categories" in allEnabledForFree, and parsing, merging
// and the server form walk it. A category added to the enum alone would be neither read nor sent.
constexpr std::array<ReminderCategory, 4> kCategories = {ReminderCategory::onboarding, ReminderCategory::checkout,
                                                         ReminderCategory::renewal, ReminderCategory::reengagement};
constexpr std::array<ReminderFrequency, 3> kFrequencies = {ReminderFrequency::rare, ReminderFrequency::normal,
                                                           ReminderFrequency::frequent};

// A missing flag reads as its default; one of another type makes the record unreadable.
bool boolAt(const json::Json& json, const char* key, bool fallback) {
  // A record that is not an object counts as one without flags, so fromJson of a bare text such as
  // "x" gives the defaults instead of throwing.
  if (!json.is_object()) return fallback;
  const auto it = json.find(key);
  if (it == json.end()) return fallback;
  // JSON null is not a boolean and throws here too, whereas mergeServerJson skips a null switch.
  if (!it->is_boolean()) throw NotificationSettingsFormatError(key);
  return it->get<bool>();
}

// Unlike boolAt, a bad value costs only this one hour: 24, -1 and 7.0 (a floating-point number)
// give the fallback, 0 and 23 are kept.
int hourAt(const json::Json& json, const char* key, int fallback) {
  if (!json.is_object()) return fallback;
  const auto it = json.find(key);
  if (it == json.end() || !it->is_number_integer()) return fallback;
  // Held as long long until the range test is done, so that a large number is not narrowed to int
  // first and mistaken for an hour.
  const long long hour = it->get<long long>();
  return hour >= 0 && hour <= 23 ? static_cast<int>(hour) : fallback;
}

// Answers none instead of a default so that each caller can choose its own fallback. The match is
// exact: "rare" is found, "Rare" is not.
std::optional<ReminderFrequency> frequencyNamed(const json::Json& value) {
  if (!value.is_string()) return std::nullopt;
  for (ReminderFrequency f : kFrequencies) {
    if (value.get_ref<const std::string&>() == reminderFrequencyName(f)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::string_view reminderCategoryName(ReminderCategory category) {
  switch (category) {
    case ReminderCategory::onboarding:
      return "onboarding";
    case ReminderCategory::checkout:
      return "checkout";
    case ReminderCategory::renewal:
      return "renewal";
    case ReminderCategory::reengagement:
      return "reengagement";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "";
}

std::string_view reminderFrequencyName(ReminderFrequency frequency) {
  switch (frequency) {
    case ReminderFrequency::rare:
      return "rare";
    case ReminderFrequency::normal:
      return "normal";
    case ReminderFrequency::frequent:
      return "frequent";
  }
  return "";
}

// An optional that holds false or an empty set counts as given. Note that {.categories = {}} makes
// an empty optional and changes nothing; choosing no category takes an explicit
// std::set<ReminderCategory>{}.
NotificationSettings NotificationSettings::copyWith(const NotificationSettingsChange& change) const {
  NotificationSettings next = *this;
  next._enabled = change.enabled.value_or(_enabled);
  next._connectionAlerts = change.connection_alerts.value_or(_connectionAlerts);
  next._categories = change.categories.value_or(_categories);
  next._frequency = change.frequency.value_or(_frequency);
  next._quietHours = change.quietHours.value_or(_quietHours);
  next._permissionRequested = change.permissionRequested.value_or(_permissionRequested);
  next._emailEnabled = change.emailEnabled.value_or(_emailEnabled);
  return next;
}

bool NotificationSettings::allEnabledForFree() const {
  // Comparing sizes is enough because a set holds no duplicates.
  return _enabled && _emailEnabled && _categories.size() == kCategories.size();
}

NotificationSettings NotificationSettings::withAllEnabledForFree() const {
  NotificationSettings next = *this;
  next._enabled = true;
  next._emailEnabled = true;
  next._categories = {kCategories.begin(), kCategories.end()};
  return next;
}

// Equal settings give equal hashes, as unordered containers need. The reverse does not hold:
// {renewal} and {checkout} with the other fields alike hash the same, and operator== tells them
// apart.
std::size_t NotificationSettings::hash() const {
  std::size_t h = 0;
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (bool flag : {_enabled, _connectionAlerts, _quietHours, _permissionRequested, _emailEnabled}) mix(flag ? 1 : 0);
  mix(static_cast<std::size_t>(_frequency));
  mix(static_cast<std::size_t>(_quietStartHour));
  mix(static_cast<std::size_t>(_quietEndHour));
  mix(_categories.size());
  return h;
}

NotificationSettings NotificationSettings::fromJson(const json::Json& json) {
  NotificationSettings s;
  s._enabled = boolAt(json, "enabled", s._enabled);
  s._connectionAlerts = boolAt(json, "connection_alerts", s._connectionAlerts);
  s._quietHours = boolAt(json, "quiet_hours", s._quietHours);
  s._permissionRequested = boolAt(json, "permission_requested", s._permissionRequested);
  s._emailEnabled = boolAt(json, "email_enabled", s._emailEnabled);
  s._quietStartHour = hourAt(json, "quiet_start_hour", s._quietStartHour);
  s._quietEndHour = hourAt(json, "quiet_end_hour", s._quietEndHour);
  if (!json.is_object()) return s;
  if (auto list = json.find("categories"); list != json.end() && list->is_array()) {
    // Emptied first so that the list replaces the four defaults: [] leaves no category and
    // ["renewal", "weekly"] leaves only renewal.
    s._categories.clear();
    for (const json::Json& name : *list) {
      for (ReminderCategory c : kCategories) {
        if (name.is_string() && name.get_ref<const std::string&>() == reminderCategoryName(c)) s._categories.insert(c);
      }
    }
  }
  if (auto f = json.find("frequency"); f != json.end()) s._frequency = frequencyNamed(*f).value_or(s._frequency);
  return s;
}

json::Json NotificationSettings::toJson() const {
  std::vector<std::string> names;
  for (ReminderCategory c : _categories) names.emplace_back(reminderCategoryName(c));
  // The set iterates in enum order; sorting by name keeps the stored list independent of that
  // order.
  std::sort(names.begin(), names.end());
  return json::Json{{"enabled", _enabled},
                    {"connection_alerts", _connectionAlerts},
                    {"categories", names},
                    {"frequency", reminderFrequencyName(_frequency)},
                    {"quiet_hours", _quietHours},
                    {"quiet_start_hour", _quietStartHour},
                    {"quiet_end_hour", _quietEndHour},
                    {"permission_requested", _permissionRequested},
                    {"email_enabled", _emailEnabled}};
}

json::Json NotificationSettings::toServerJson() const {
  json::Json out{{"enabled", _enabled}};
  // An unchosen category is written as false, not left out, because mergeServerJson reads a
  // missing one as unchanged.
  for (ReminderCategory c : kCategories) out[std::string(reminderCategoryName(c))] = _categories.contains(c);
  out["frequency"] = reminderFrequencyName(_frequency);
  out["quiet_hours"] = _quietHours;
  out["email_enabled"] = _emailEnabled;
  return out;
}

NotificationSettings NotificationSettings::mergeServerJson(const json::Json& server) const {
  NotificationSettings merged = *this;
  if (!server.is_object()) return merged;
  for (ReminderCategory c : kCategories) {
    auto it = server.find(std::string(reminderCategoryName(c)));
    // A category of another type is passed over, while the three switches below throw for it.
    if (it == server.end() || !it->is_boolean()) continue;
    if (it->get<bool>()) {
      merged._categories.insert(c);
    } else {
      merged._categories.erase(c);
    }
  }
  if (auto f = server.find("frequency"); f != server.end()) merged._frequency = frequencyNamed(*f).value_or(merged._frequency);
  for (auto [key, field] : {std::pair{"enabled", &NotificationSettings::_enabled},
                            std::pair{"quiet_hours", &NotificationSettings::_quietHours},
                            std::pair{"email_enabled", &NotificationSettings::_emailEnabled}}) {
    auto it = server.find(key);
    if (it == server.end() || it->is_null()) continue;
    // The exception discards the partly changed copy; the settings merged into stay untouched.
    if (!it->is_boolean()) throw NotificationSettingsFormatError(key);
    merged.*field = it->get<bool>();
  }
  return merged;
}

}  // namespace korvel::app
