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

toolkit::async::Future<void> AppActionEvents::record(const std::string& name, const json::Json& properties,
                                                     bool anywhere) {
  try {
    send(name, properties, anywhere);
  } catch (...) {
    // An event that cannot be recorded holds nothing up.
  }
  return toolkit::async::makeReadyFuture();
}

void AppActionEvents::setting(const std::string& name, const json::Json& value) {
  try {
    send("setting_changed", {{"setting", name}, {"value", value}});
  } catch (...) {
    // A settings action that cannot be recorded changes nothing else.
  }
}

void AppActionEvents::setting(const std::string& name, const json::Json& value, const SettingDetails& details) {
  try {
    json::Json properties{{"setting", name}, {"value", value}};
    if (details.option) properties["option"] = *details.option;
    if (details.serviceId) properties["service_id"] = *details.serviceId;
    send("setting_changed", properties);
  } catch (...) {
    // As above: nothing else depends on the record.
  }
}

void AppActionEvents::splitRule(const std::string& action, const SplitRuleDetails& details) {
  try {
    json::Json properties{{"action", action}, {"editor", "split"}};
    if (details.serviceId) properties["service_id"] = *details.serviceId;
    if (details.targetType) properties["target_type"] = *details.targetType;
    if (details.destination) properties["destination"] = *details.destination;
    if (details.presetId) properties["preset_id"] = *details.presetId;
    if (details.count) properties["count"] = *details.count;
    send("split_rule_changed", properties);
  } catch (...) {
    // As above: nothing else depends on the record.
  }
}

}  // namespace korvel::app
