#pragma once

// AutofixTrigger: what the trouble-shooter's trigger hears of connects and stops. Until the
// trouble-shooter counts failures, it writes each record it takes to the debug log (tag
// "autofix") and bumps its revision; it ignores empty protocol names, superseded results and
// the platform's permission refusals, as the trigger does.
//
//   AutofixTrigger::recordConnect("wireguard", result, "svc-1");
//   AutofixTrigger::recordDisconnected("svc-1");
//   AutofixTrigger::recordStuck("wireguard", "svc-1");   // a connect that never came up
//   AutofixTrigger::recordTraffic(false, "wireguard", "svc-1");   // a health check saw none
//   if (AutofixTrigger::localReason("svc-1") == AutofixLocalReason::tunnelDead) ...
//
// Per service it keeps whether reconnecting gave up with no traffic seen since, and the
// times of recent connect failures (the last 10 minutes); both are cleared by traffic and by
// the trouble-shooter's all-clear (resolved).

#include <optional>
#include <string>

#include "app/services/call_results/connect_result.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"

namespace korvel::app {

// What the trigger itself knows is wrong with a service: nothing, a tunnel that gave up with
// no traffic seen since, or recent connect failures.
enum class AutofixLocalReason { none, tunnelDead, connectFailed };

class AutofixTrigger {
 public:
  static constexpr time::Duration kRecentFailures = std::chrono::minutes(10);

  // A health check's outcome for the protocol (backend name): traffic clears the service's
  // failures and gave-up mark; ignored for an empty service id.
  static void recordTraffic(bool traffic, const std::string& protocol, const std::string& serviceId);
  // Reconnecting a dead tunnel gave up: the gave-up mark and a dead outcome for the protocol.
  static void recordGaveUp(const std::string& protocol, const std::string& serviceId);
  static AutofixLocalReason localReason(const std::string& serviceId);
  // The trouble-shooter found nothing to fix: the service's failures and mark are cleared.
  static void resolved(const std::string& serviceId);
  // A connect's outcome for the service's record: a failure counts among the recent ones, a
  // success clears them (recordConnect tells it).
  static void noteConnectOutcome(const std::string& serviceId, bool success);
  // Forgets every service's record (tests, a new world).
  static void resetRecords();

  static void recordConnect(const std::string& protocol, const ConnectResult& result, const std::string& serviceId);
  static void recordDisconnected(const std::optional<std::string>& serviceId);
  // A connect of the protocol (backend name) that stayed connecting until it was stopped;
  // ignored for an empty protocol or service id.
  static void recordStuck(const std::string& protocol, const std::string& serviceId);
  // The trouble-shooter's clock: the wall time of the current event loop's clock.
  static time::WallTime now();
  // The device is offline: failures seen meanwhile say nothing about the service.
  static void markOffline();
  // The service's connection is fresh (a new connect of a service just picked).
  static void markFresh(const std::string& serviceId);
  static RevisionCounter& revision();
};

}  // namespace korvel::app
