// What the connection controller, the home screen and the trouble-shooter tell the trigger:
// finished, stuck and abandoned connects, traffic checks, give-ups, disconnects, fixes that
// worked, dismissals, an offline device and a freshly connected own service.

#include <utility>

#include "app/services/autofix/autofix_trigger.h"
#include "app/services/call_results/platform_permission_code.h"
#include "app/services/connection/connect_failure_text.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

// A refused platform permission is the user's to grant; no fix of ours helps.
bool isPermissionRefusal(const std::string& detail) {
  // Searches the whole detail, so a code inside a longer message is found too.
  return detail.find(PlatformPermissionCode::kVpnPermissionDenied) != std::string::npos ||
         detail.find(PlatformPermissionCode::kSystemExtensionApprovalRequired) != std::string::npos;
}

// The protocol's engine is not part of this system or build: no fix of ours brings it, and the
// failure's own text already points to another protocol.
bool isEngineMissing(const ConnectResult& result) {
  const std::string key = ConnectFailureText::keyFor(result, nullptr);
  return key == ConnectFailureText::kNotOnThisSystemKey || key == ConnectFailureText::kEngineUnavailableKey;
}

}  // namespace

// Superseded attempts and permission refusals return before of() and so make no record. A success
// clears the failures and the give-up; a failure is stored and counted only after the offline, DNS
// and engine checks.
void AutofixTrigger::recordConnect(const std::string& protocol, const ConnectResult& result,
                                   const std::string& serviceId) {
  if (serviceId.empty() || protocol.empty() || result.reason == ConnectResultReason::superseded) return;
  const std::string detail = result.detail.value_or("");
  if (isPermissionRefusal(detail)) return;
  log::debug("autofix", "connect " + protocol + " service=" + serviceId + " " + toString(result));

  AutofixTrigger& record = of(serviceId);
  // Set before the failure checks below, so lastProtocol() names this protocol even when its
  // failure is not counted.
  record._recentProtocol = protocol;
  const time::WallTime at = now();
  if (result.succeeded()) {
    // A tunnel that came up again keeps what its traffic checks found, until the next one.
    const auto previous = record._outcomes.find(protocol);
    // Copied before store() replaces the entry. A previous "tunnel_dead" on a connected outcome is
    // carried over, while the reason of a failed attempt, such as "stuck", is not.
    const std::string carried =
        previous != record._outcomes.end() && previous->second.connected ? previous->second.reason : "";
    record.store({.protocol = protocol, .connected = true, .traffic = std::nullopt, .reason = carried, .at = at});
    record._failureTimes.clear();
    record._gaveUp = false;
    // The time of missing traffic is left alone: being older than this connect, it no longer
    // satisfies deadInSession().
    record._connectedAt = at;
  } else {
    // Checked only for failures: a success during the offline quiet period is recorded in full.
    if (_offline(at)) {
      log::debug("autofix", "offline: connect failure not counted service=" + serviceId);
      return;
    }
    if (_isLocalDnsHandoverError(detail)) {
      log::debug("autofix", "this device's DNS hand-over failed: not counted service=" + serviceId);
      return;
    }
    if (isEngineMissing(result)) {
      log::debug("autofix", "the protocol's engine is missing on this system: not counted service=" + serviceId);
      return;
    }
    // The detail is cut by code points rather than bytes, so a multi-byte character is not split.
    record.store({.protocol = protocol,
                  .connected = false,
                  .traffic = std::nullopt,
                  .reason = std::string(connectResultReasonName(result.reason)),
                  .detail = std::string(text::firstCodePoints(detail, kDetailCodePoints)),
                  .at = at});
    // Within the fresh period the outcome above is still stored for protocols(); only the count
    // that leads to connectFailed is skipped.
    if (!record._fresh(at)) record.countFailure(at);
  }
  record._prune(at);
  revision().raise();
}

void AutofixTrigger::recordStuck(const std::string& protocol, const std::string& serviceId) {
  if (serviceId.empty()) return;
  const time::WallTime at = now();
  // Checked before of(), so a stuck connect while offline neither makes a record nor changes the
  // last protocol.
  if (_offline(at)) {
    log::debug("autofix", "stuck " + protocol + " service=" + serviceId + " (offline: not counted)");
    return;
  }
  log::debug("autofix", "stuck " + protocol + " service=" + serviceId);
  AutofixTrigger& record = of(serviceId);
  if (!protocol.empty()) {
    record._recentProtocol = protocol;
    record.store({.protocol = protocol, .connected = false, .traffic = std::nullopt, .reason = "stuck", .at = at});
  }
  // Counts even when the protocol is empty and no outcome was stored.
  if (!record._fresh(at)) record.countFailure(at);
  record._prune(at);
  revision().raise();
}

// One check without traffic neither counts as a failure nor sets the give-up, so localReason()
// does not change. It does make deadInSession() true for a running session, which reasonFor()
// needs before it accepts a backend verdict about the tunnel.
void AutofixTrigger::recordTraffic(bool traffic, const std::string& protocol, const std::string& serviceId) {
  if (serviceId.empty()) return;
  log::debug("autofix", "traffic " + protocol + " service=" + serviceId + (traffic ? " seen" : " tunnel_dead"));
  AutofixTrigger& record = of(serviceId);
  const time::WallTime at = now();
  if (!protocol.empty()) {
    record._recentProtocol = protocol;
    record.store({.protocol = protocol,
                  .connected = true,
                  .traffic = traffic,
                  .reason = traffic ? "" : "tunnel_dead",
                  .at = at});
  }
  if (traffic) {
    record._failureTimes.clear();
    record._gaveUp = false;
    record._trafficOkAt = at;
    record._noTrafficAt.reset();
  } else {
    record._noTrafficAt = at;
  }
  revision().raise();
}

// The mark makes localReason() answer tunnelDead at once, ahead of any counted failures. It has no
// time limit and stands until a successful connect, seen traffic, a disconnect, a fix that worked,
// a dismissal or a fresh start clears it.
void AutofixTrigger::recordGaveUp(const std::string& protocol, const std::string& serviceId) {
  if (serviceId.empty()) return;
  log::debug("autofix", "gave up " + protocol + " service=" + serviceId);
  AutofixTrigger& record = of(serviceId);
  const time::WallTime at = now();
  record._gaveUp = true;
  record._noTrafficAt = at;
  if (!protocol.empty()) {
    record._recentProtocol = protocol;
    record.store(
        {.protocol = protocol, .connected = true, .traffic = false, .reason = "tunnel_dead", .at = at});
  }
  revision().raise();
}

void AutofixTrigger::recordDisconnected(const std::optional<std::string>& serviceId) {
  if (!serviceId || serviceId->empty()) return;
  log::debug("autofix", "disconnected service=" + *serviceId);
  AutofixTrigger& record = of(*serviceId);
  // Only the give-up ends with the tunnel; counted connect failures stay, so connectFailed can
  // still be offered after a disconnect.
  record._gaveUp = false;
  record._disconnectedAt = now();
  revision().raise();
}

void AutofixTrigger::resolved(const std::string& serviceId) {
  if (serviceId.empty()) return;
  log::debug("autofix", "resolved service=" + serviceId);
  AutofixTrigger& record = of(serviceId);
  record._failureTimes.clear();
  record._gaveUp = false;
  // Stands as proof that the service works: reasonFor() then ignores a backend verdict whose last
  // failure is not later than this moment. With a fix at 500, a failure at 480 is ignored.
  record._trafficOkAt = now();
  record._noTrafficAt.reset();
  revision().raise();
}

// Clears the local reasons without claiming that the service works, so the traffic time stays as
// it was. The next counted failure offers the trouble-shooter again at once, whereas a backend
// verdict needs a last failure later than the dismissal.
void AutofixTrigger::dismiss(const std::string& serviceId) {
  if (serviceId.empty()) return;
  log::debug("autofix", "dismissed service=" + serviceId);
  AutofixTrigger& record = of(serviceId);
  record._failureTimes.clear();
  record._gaveUp = false;
  record._noTrafficAt.reset();
  record._dismissedAt = now();
  revision().raise();
}

void AutofixTrigger::markOffline() {
  log::debug("autofix", "device offline");
  // One end time for all services, and each call moves it: marked at 0 and again at 60, the quiet
  // period ends at 150.
  _offlineUntil() = now() + kOfflineQuiet;
}

void AutofixTrigger::markFresh(const std::string& serviceId) {
  if (serviceId.empty()) return;
  log::debug("autofix", "fresh service=" + serviceId);
  AutofixTrigger& record = of(serviceId);
  // While this lasts, reasonFor() gives none even for a backend verdict or a new give-up. A
  // give-up recorded meanwhile is kept and shows once the period is over, unless something clears
  // it first.
  record._freshUntil = now() + kFreshPeriod;
  record._failureTimes.clear();
  record._gaveUp = false;
  revision().raise();
}

}  // namespace korvel::app
