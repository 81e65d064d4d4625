#include "windows/vpn_bridge/tunnel_services/service_probes.h"

#include "platform/win/errors/win32_error.h"

namespace korvel::runner {

namespace win = platform::win;

namespace {

ServiceQueryResult markedForDelete() {
  return {.queried = true, .exists = true, .state = win::code(win::ServiceState::stopPending), .error = 0};
}

ServiceQueryResult failed(std::uint32_t error) { return {.queried = false, .exists = false, .state = 1, .error = error}; }

}  // namespace

ServiceQueryResult QueryServiceState(win::ServicePort& services, const std::u16string& name) {
  auto manager = services.openManager(win::ManagerAccess::connect);
  if (!manager.handle) {
    return failed(manager.error);
  }
  auto service = services.openService(*manager.handle, name, win::ServiceAccess::queryStatus);
  if (!service.handle) {
    if (service.error == win::code(win::Win32Error::serviceDoesNotExist)) {
      return {.queried = true, .exists = false, .state = win::code(win::ServiceState::stopped), .error = 0};
    }
    if (service.error == win::code(win::Win32Error::serviceMarkedForDelete)) {
      return markedForDelete();
    }
    return failed(service.error);
  }
  // The service handle closes before the manager's.
  const auto status = services.queryStatus(*service.handle);
  service.handle.reset();
  if (status.ok) {
    return {.queried = true, .exists = true, .state = status.status.currentState, .error = 0};
  }
  if (status.error == win::code(win::Win32Error::serviceMarkedForDelete)) {
    return markedForDelete();
  }
  return failed(status.error);
}

bool WaitForServiceRunning(const ServiceProbePorts& ports, const std::u16string& name, ServiceQueryResult* last) {
  const auto deadline = ports.clock.now() + kServiceRunningWait;
  for (;;) {
    const auto outcome = QueryServiceState(ports.services, name);
    if (last) {
      *last = outcome;
    }
    if (!outcome.queried) {
      return false;
    }
    if (outcome.exists && outcome.state == win::code(win::ServiceState::running)) {
      return true;
    }
    ports.sleep(kServicePollInterval);
    if (ports.clock.now() >= deadline) {
      return false;
    }
  }
}

std::string ServiceStateName(std::uint32_t state) {
  switch (state) {
    case 1: return "stopped";
    case 2: return "start-pending";
    case 3: return "stop-pending";
    case 4: return "running";
    case 5: return "continue-pending";
    case 6: return "pause-pending";
    case 7: return "paused";
    default: return "unknown (" + std::to_string(state) + ")";
  }
}

}  // namespace korvel::runner
