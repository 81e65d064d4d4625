#pragma once

// AutofixTrigger: what the trouble-shooter's trigger hears of connects and stops. Until the
// trouble-shooter counts failures, it writes each record it takes to the debug log (tag
// "autofix") and bumps its revision; it ignores empty protocol names, superseded results and
// the platform's permission refusals, as the trigger does.
//
//   AutofixTrigger::recordConnect("wireguard", result, "svc-1");
//   AutofixTrigger::recordDisconnected("svc-1");
//   AutofixTrigger::recordStuck("wireguard", "svc-1");   // a connect that never came up

#include <optional>
#include <string>

#include "app/services/call_results/connect_result.h"
#include "app/utils/revision_counter.h"
#include "lib/time/clock.h"

namespace korvel::app {

class AutofixTrigger {
 public:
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
