#pragma once

// AppActionEvents: the user-action events of the analytics journal ("update_menu_clicked",
// "login_approval_pending_opened", "push_opened", ...). Properties that are null or an empty
// text are dropped. Until the analytics journal exists each event goes to the client's
// diagnostic record.
//
//   AppActionEvents::send("push_opened", {{"kind", "renewal"}, {"source", "local"}});

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class AppActionEvents {
 public:
  // `anywhere`: sent also while signed out (anonymously).
  static void send(const std::string& name, const json::Json& properties = json::Json::object(), bool anywhere = false);
  // One change of a setting ("kill_switch", true): the event "setting_changed" with
  // "setting" and "value". Nothing to wait for; failures are ignored.
  static void setting(const std::string& name, const json::Json& value);
};

}  // namespace korvel::app
