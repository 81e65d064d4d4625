/*
 * Turns user actions into analytics events and redacted debug lines. The specific entry points
 * build a property object, with null for each missing detail, and pass it to send, which is record
 * with its future ignored. A coroutine then checks the diagnostics switch, filters the properties,
 * logs them and hands them to the recorder. Exceptions are swallowed both inside the coroutine and
 * around starting it, so callers need no error handling.
 */
#include "app/services/quality/interactions/app_action_events.h"

#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

// False and 0 are not dropped, so a switch turned off still reports its value.
bool isDropped(const json::Json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

json::Json kept(const json::Json& properties) {
  json::Json out = json::Json::object();
  if (!properties.is_object()) return out;
  for (const auto& [key, value] : properties.items()) {
    if (!isDropped(value)) out[key] = value;
  }
  return out;
}

// The null is only a marker: kept removes the key later, so callers can list every optional detail
// unconditionally.
json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(nullptr); }

// The debug line of an action: "name key=value ...", redacted.
void logAction(const std::string& name, const json::Json& props) {
  std::string line = name;
  for (const auto& [key, value] : props.items()) {
    // Text is added raw because dump would put quotes around it: kind "push" and count 2 give "
    // kind=push count=2".
    line += " " + key + "=" + (value.is_string() ? value.get_ref<const std::string&>() : value.dump());
  }
  log::debug("diagnostics", scrubDiagnosticText(line));
}

// Parameters are taken by value because the coroutine can outlive the caller's arguments, which
// are often temporaries; references could dangle after a suspension.
async::Task<void> recordTask(std::string name, json::Json properties, bool anywhere) {
  try {
    if (!diagnosticsEnabled()) co_return;
    json::Json props = kept(properties);
    logAction(name, props);
    async::Future<void> written = anywhere ? TrialOfferAnalytics::recordAnywhere(name, props)
                                           : TrialOfferAnalytics::recordEvent(name, props);
    co_await written;
  } catch (...) {
    // An action that cannot be recorded holds nothing up.
  }
}

}  // namespace

void AppActionEvents::send(const std::string& name, const json::Json& properties, bool anywhere) {
  record(name, properties, anywhere).ignore();
}

async::Future<void> AppActionEvents::record(const std::string& name, const json::Json& properties, bool anywhere) {
  try {
    return recordTask(name, properties, anywhere).future();
  } catch (...) {
    // Starting the coroutine failed, for instance while copying its arguments; a ready future lets
    // a waiting caller continue at once.
    return async::makeReadyFuture();
  }
}

void AppActionEvents::setting(const std::string& name, const json::Json& value) { setting(name, value, {}); }

void AppActionEvents::setting(const std::string& name, const json::Json& value, const SettingDetails& details) {
  try {
    // Building this list can throw before send is entered, hence the try block here as well.
    send("setting_changed",
         {{"setting", name},
          {"value", value},
          {"option", textOrNull(details.option)},
          {"service_id", textOrNull(details.serviceId)}},
         /*anywhere=*/true);
  } catch (...) {
    // A settings action that cannot be recorded changes nothing else.
  }
}

void AppActionEvents::splitRule(const std::string& action, const SplitRuleDetails& details) {
  try {
    send("split_rule_changed", {{"action", action},
                                {"editor", "split"},
                                {"service_id", textOrNull(details.serviceId)},
                                {"target_type", textOrNull(details.targetType)},
                                {"destination", textOrNull(details.destination)},
                                {"preset_id", textOrNull(details.presetId)},
                                {"count", details.count ? json::Json(*details.count) : json::Json(nullptr)}});
  } catch (...) {
    // As above: nothing else depends on the record.
  }
}

void AppActionEvents::screen(const std::string& name) {
  try {
    send("screen_view", {{"screen", name}}, /*anywhere=*/true);
  } catch (...) {
    // As above.
  }
}

}  // namespace korvel::app
