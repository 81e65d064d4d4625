#include "app/services/quality/app_action_events.h"

#include "app/services/quality/client_diagnostics.h"

namespace korvel::app {

void AppActionEvents::send(const std::string& name, const json::Json& properties, bool /*anywhere*/) {
  json::Json kept = json::Json::object();
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) {
      if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) continue;
      kept[key] = value;
    }
  }
  ClientDiagnostics::recordEvent(name, kept);
}

void AppActionEvents::setting(const std::string& name, const json::Json& value) {
  try {
    send("setting_changed", {{"setting", name}, {"value", value}});
  } catch (...) {
    // A settings action that cannot be recorded changes nothing else.
  }
}

}  // namespace korvel::app
