#pragma once

// VpnDiagnostics: the per-attempt diagnostics of a tunnel start. Attempt ids are random
// version-4 UUIDs. Until reports are posted to the backend, a report that still holds is
// written to the debug log ("[VpnDiagnostics] tunnel_verified ..." or "tunnel_dead ...").
//
//   std::string id = VpnDiagnostics::newAttemptId();
//   VpnDiagnostics::reportAttempt({.attemptId = id, .outcome = VpnAttemptOutcome::started, ...});

#include <functional>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"

namespace korvel::app {

enum class VpnAttemptOutcome { started, timedOut, errored };

struct VpnAttemptReport {
  std::optional<AccountRequestScope> scope;
  std::string attemptId;
  VpnAttemptOutcome outcome = VpnAttemptOutcome::errored;
  std::optional<std::string> analyticsOwner;
  int port = 0;
  std::optional<std::string> detail;
  std::function<bool()> isCurrent;
  std::string protocol;  // backend name
  std::string serviceId;
  // For a started tunnel: holds while the tunnel is still this attempt's.
  std::function<bool()> stillAlive;
};

class VpnDiagnostics {
 public:
  static std::string newAttemptId();
  // In the background, while signed in and the scope and tests hold.
  static void reportAttempt(VpnAttemptReport report);
};

}  // namespace korvel::app
