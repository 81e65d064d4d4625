// The controller's analytics: trouble-shooter events (its own and the page's) through
// AutofixEvents, guarded by the account the controller was made for, and the app action
// "ui_action" that follows each step of its lifecycle.

#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

namespace {

json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(nullptr); }

}  // namespace

void AutofixController::event(const std::string& name, const json::Json& extra, std::optional<AutofixKind> kind) {
  if (_disposed) return;
  json::Json properties = json::Json::object();
  if (_attemptId) properties["attempt_id"] = *_attemptId;
  if (extra.is_object()) {
    for (auto it = extra.begin(); it != extra.end(); ++it) properties[it.key()] = it.value();
  }
  AutofixEvents::send(name, properties, _options.serviceId,
                      {.accountOwner = _accountOwner,
                       .accountRevision = _accountRevision,
                       .fixId = _state ? std::optional<std::string>(_state->fixId) : std::nullopt,
                       .kind = kind});
}

void AutofixController::_operation(const std::string& reason) {
  if (!isCurrentAccount()) return;
  json::Json properties = ClientDiagnostics::context();
  if (!properties.is_object()) properties = json::Json::object();
  properties["action"] = "autofix_operation";
  properties["state"] = std::string(name(_phase));
  properties["reason"] = reason;
  properties["service_id"] = _options.serviceId;
  properties["fix_id"] = _state ? json::Json(_state->fixId) : json::Json(nullptr);
  properties["attempt_id"] = textOrNull(_attemptId);
  AppActionEvents::send("ui_action", properties);
}

}  // namespace korvel::app
