#pragma once

// The Service Control Manager as the runner reads it: open the manager of the local machine,
// open one service by name, query its status, each step with its own Win32 result, the way
// the system's calls answer them. Handles close when they go out of scope.
//
//   auto scm = makeSimServicePort(host);
//   auto manager = scm->openManager(ManagerAccess::connect);
//   if (!manager.handle) ... manager.error                          // e.g. 5: access denied
//   auto service = scm->openService(*manager.handle, u"WireGuardTunnel$KorvelVPN",
//                                   ServiceAccess::queryStatus);
//   if (!service.handle) ... service.error                          // 1060: no such service
//   auto status = scm->queryStatus(*service.handle);                // status.status.currentState
//
// Services are installed and removed by outside tools, never by the runner, so the port has
// no install, control or delete calls. Linux has no Service Control Manager: the sim
// (services with scripted timelines on the shared virtual clock) stands in for it, and the
// Linux program uses it too; with the Linux IP helper the WireGuard tool's tunnel services
// are read from the namespace's links instead (linux_tunnel_services.h). Every member is
// safe from any thread.

#include <cstdint>
#include <memory>
#include <string>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

// The current states the manager reports (SERVICE_STOPPED .. SERVICE_PAUSED).
enum class ServiceState : std::uint32_t {
  stopped = 1,
  startPending = 2,
  stopPending = 3,
  running = 4,
  continuePending = 5,
  pausePending = 6,
  paused = 7,
};

constexpr std::uint32_t code(ServiceState state) { return static_cast<std::uint32_t>(state); }

// The only access the runner ever asks for: SC_MANAGER_CONNECT and SERVICE_QUERY_STATUS.
enum class ManagerAccess { connect };
enum class ServiceAccess { queryStatus };

class ServiceManagerHandle {
 public:
  virtual ~ServiceManagerHandle() = default;
};

class ServiceHandle {
 public:
  virtual ~ServiceHandle() = default;
};

struct ManagerOpenResult {
  std::unique_ptr<ServiceManagerHandle> handle;  // none on failure
  std::uint32_t error = 0;                       // the Win32 error when there is no handle
};

struct ServiceOpenResult {
  std::unique_ptr<ServiceHandle> handle;
  std::uint32_t error = 0;
};

// The process-information level of a service's status (the fields the runner reads).
struct ServiceStatusProcess {
  std::uint32_t currentState = 0;  // a ServiceState value; the manager may report others
};

struct ServiceStatusResult {
  bool ok = false;
  ServiceStatusProcess status;
  std::uint32_t error = 0;  // the Win32 error when not ok
};

class ServicePort {
 public:
  virtual ~ServicePort() = default;
  virtual ManagerOpenResult openManager(ManagerAccess access) = 0;
  // Service names compare without regard to case, as the manager's do.
  virtual ServiceOpenResult openService(ServiceManagerHandle& manager, const std::u16string& name,
                                        ServiceAccess access) = 0;
  virtual ServiceStatusResult queryStatus(ServiceHandle& service) = 0;
};

// Over the host's SimServiceManager facet (sim_service_manager.h).
std::unique_ptr<ServicePort> makeSimServicePort(sim::SimHost& host);

}  // namespace korvel::platform::win
