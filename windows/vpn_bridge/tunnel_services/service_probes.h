#pragma once

// Read-only probes of the tunnel services that outside tools install: one status query of a
// service through the Service Control Manager, a bounded wait until it runs, and the text of
// a state for messages. Nothing here changes the machine.
//
//   auto state = QueryServiceState(*ports.services, u"WireGuardTunnel$KorvelVPN");
//   if (!state.queried) ... platform::win::Win32ErrorText(state.error)
//   ServiceQueryResult last;
//   if (!WaitForServiceRunning(probePorts, u"WireGuardTunnel$KorvelVPN", &last)) ...
//       ServiceStateName(last.state)                                  // "start-pending"
//
// Safe from any thread; the wait blocks the calling (worker) thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/time/clock.h"
#include "platform/win/services/service_port.h"

namespace korvel::runner {

// The WireGuard tool's tunnel service for the tunnel "KorvelVPN".
inline constexpr char16_t kWireGuardServiceName[] = u"WireGuardTunnel$KorvelVPN";

struct ServiceQueryResult {
  bool queried = false;  // the query reached a definite answer
  bool exists = false;   // also for a service marked for deletion
  std::uint32_t state = platform::win::code(platform::win::ServiceState::stopped);
  std::uint32_t error = 0;  // the Win32 error of a failed query

  bool operator==(const ServiceQueryResult&) const = default;
};

struct ServiceProbePorts {
  platform::win::ServicePort& services;
  const time::Clock& clock;
  // Blocks the calling thread (on virtual time in tests).
  std::function<void(time::Duration)> sleep;
};

inline constexpr std::chrono::milliseconds kServiceRunningWait{15000};
inline constexpr std::chrono::milliseconds kServicePollInterval{250};

// A service being deleted reads as existing and stop pending.
ServiceQueryResult QueryServiceState(platform::win::ServicePort& services, const std::u16string& name);

// Polls every kServicePollInterval until the service runs (true), a query fails (false at
// once) or kServiceRunningWait has passed (false). `last`, when given, holds the last poll.
bool WaitForServiceRunning(const ServiceProbePorts& ports, const std::u16string& name,
                           ServiceQueryResult* last = nullptr);

// "stopped", "start-pending", ...; "unknown (N)" for a value the manager does not define.
std::string ServiceStateName(std::uint32_t state);

}  // namespace korvel::runner
