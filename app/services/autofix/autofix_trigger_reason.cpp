// Whether the home screen offers the trouble-shooter for a service, and why: the trigger's
// own record first, then the backend's verdict, which stands only while the device has seen
// nothing better since the failure the backend knows of.

#include <algorithm>

#include "app/models/active_service.h"
#include "app/services/autofix/autofix_trigger.h"
#include "lib/text/ascii_case.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

std::string toString(AutofixTriggerReason reason) {
  switch (reason) {
    case AutofixTriggerReason::connectFailed: return "AutofixTriggerReason.connectFailed";
    case AutofixTriggerReason::tunnelDead: return "AutofixTriggerReason.tunnelDead";
    case AutofixTriggerReason::server: return "AutofixTriggerReason.server";
  }
  return "AutofixTriggerReason.unknown";
}

AutofixLocalReason AutofixTrigger::localReason(const std::string& serviceId) {
  if (serviceId.empty()) return AutofixLocalReason::none;
  AutofixTrigger* record = _find(serviceId);
  if (record == nullptr) return AutofixLocalReason::none;
  switch (record->localReason().value_or(AutofixTriggerReason::server)) {
    case AutofixTriggerReason::tunnelDead: return AutofixLocalReason::tunnelDead;
    case AutofixTriggerReason::connectFailed: return AutofixLocalReason::connectFailed;
    case AutofixTriggerReason::server: return AutofixLocalReason::none;
  }
  return AutofixLocalReason::none;
}

std::optional<AutofixTriggerReason> AutofixTrigger::reasonFor(const ActiveService& service) {
  if (service.isGuest() || service.id().empty()) return std::nullopt;
  AutofixTrigger* record = _find(service.id());
  if (record != nullptr && record->_fresh(now())) return std::nullopt;
  if (record != nullptr) {
    if (const std::optional<AutofixTriggerReason> local = record->localReason()) return local;
  }

  const std::optional<ConnectionHealth>& health = service.connectionHealth();
  if (!health || !health->needsFix()) return std::nullopt;
  // A verdict about the tunnel itself needs the device to have seen it dead this session.
  if (health->reason() != ConnectionHealthReason::connectFailed && (record == nullptr || !record->deadInSession())) {
    return std::nullopt;
  }
  const std::optional<time::MicroTime>& lastFailure = health->lastFailureAt();
  if (record != nullptr) {
    std::optional<time::WallTime> good = record->_trafficOkAt;
    if (record->_connectedAt && (!good || *record->_connectedAt > *good)) good = record->_connectedAt;
    // The service worked after the failure the backend knows of.
    if (good && (!lastFailure || time::toMicroTime(*good) > *lastFailure)) return std::nullopt;
  }
  if (record == nullptr || !record->_dismissedAt) return AutofixTriggerReason::server;
  // After a dismissal only a newer failure brings the card back.
  if (lastFailure && *lastFailure > time::toMicroTime(*record->_dismissedAt)) return AutofixTriggerReason::server;
  return std::nullopt;
}

bool AutofixTrigger::_isLocalDnsHandoverError(std::string_view detail) {
  if (detail.empty()) return false;
  const std::string lower = text::asciiLower(detail);
  const auto has = [&lower](std::string_view part) { return lower.find(part) != std::string::npos; };
  return has("this computer's dns could not be switched to the tunnel") ||
         has("a temporary file next to /etc/resolv.conf could not be created") ||
         (has("resolv.conf") && has("read-only file system"));
}

}  // namespace korvel::app
