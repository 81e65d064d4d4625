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

}  // namespace korvel::app
