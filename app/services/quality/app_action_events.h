#pragma once

// AppActionEvents: the user-action events of the analytics journal ("update_menu_clicked",
// "login_approval_pending_opened", "push_opened", ...). Properties that are null or an empty
// text are dropped. Until the analytics journal exists each event goes to the client's
// diagnostic record.
//
//   AppActionEvents::send("push_opened", {{"kind", "renewal"}, {"source", "local"}});

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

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
};

}  // namespace korvel::app
