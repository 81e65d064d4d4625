#pragma once

// AppActionEvents: the one door through which the screens report what the user did
// ("update_menu_clicked", "push_opened", "setting_changed", "screen_view", ...) to the
// analytics recorder. Properties that are null or an empty text are dropped, the others pass
// unchanged in their order. An event goes to the current analytics owner's queue, or, with
// `anywhere`, also while nobody is signed in (anonymously). Nothing is written while
// diagnostics are switched off. Each action is also a debug line ("push_opened kind=renewal
// source=local"), redacted. Never throws, and send never waits.
//
//   AppActionEvents::send("push_opened", {{"kind", "renewal"}, {"source", "local"}});
//   co_await timeout(AppActionEvents::record("logout"), 3s);     // written before going on
//   AppActionEvents::notificationSettings(before, after);         // one event per change

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NotificationSettings;

class AppActionEvents {
 public:
  // `anywhere`: sent also while signed out (anonymously).
  static void send(const std::string& name, const json::Json& properties = json::Json::object(), bool anywhere = false);
  // As send, for a caller that waits until the event is recorded (the sign-out waits a
  // bounded time); it never fails.
  static toolkit::async::Future<void> record(const std::string& name, const json::Json& properties = json::Json::object(),
                                             bool anywhere = false);
  // One change of a setting ("kill_switch", true): the event "setting_changed" with
  // "setting" and "value". Nothing to wait for; failures are ignored.
  static void setting(const std::string& name, const json::Json& value);
  // The same with what the change was about: "option" and "service_id", each left out when
  // none or empty.
  struct SettingDetails {
    std::optional<std::string> option;
    std::optional<std::string> serviceId;
  };
  static void setting(const std::string& name, const json::Json& value, const SettingDetails& details);
  // One change of a split rule in an editor: the event "split_rule_changed" with "action",
  // "editor" ("split"), and each detail given ("service_id", "target_type", "destination",
  // "preset_id", "count"). Failures are ignored.
  struct SplitRuleDetails {
    std::optional<std::string> serviceId;
    std::optional<std::string> targetType;
    std::optional<std::string> destination;
    std::optional<std::string> presetId;
    std::optional<int> count;
  };
  static void splitRule(const std::string& action, const SplitRuleDetails& details = {});
  // A screen was opened: "screen_view" with "screen", anywhere.
  static void screen(const std::string& name);

  // One change of the notification choices, as "setting_changed" takes it.
  struct SettingChange {
    std::string setting;
    json::Json value;
    std::optional<std::string> option;
    friend bool operator==(const SettingChange&, const SettingChange&) = default;
  };
  // What changed, in this order: the switch ("notifications"), each reminder category in the
  // order onboarding, checkout, renewal, reengagement ("notifications_category", with the
  // category as option), the frequency ("notifications_frequency") and the quiet hours
  // ("notifications_quiet_hours").
  static std::vector<SettingChange> notificationChanges(const NotificationSettings& before,
                                                        const NotificationSettings& after);
  // One "setting_changed" per change, anywhere; nothing when nothing changed.
  static void notificationSettings(const NotificationSettings& before, const NotificationSettings& after);
};

}  // namespace korvel::app
