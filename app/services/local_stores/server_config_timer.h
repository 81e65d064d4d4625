#pragma once

// ServerConfigTimer: when the app asked the backend to (re)build a service's server, so
// the provisioning notice can show how long the user has been waiting. One key per service,
// "server_config_start_<service id>", holding the local date and time without a zone.
//
//   co_await ServerConfigTimer::instance().saveConfigStartTime(serviceId);
//   auto started = co_await timer.getConfigStartTime(serviceId);
//   co_await timer.retainOnlyProvisioning(stillProvisioningIds);
//
// Failures are logged ("⚠️ [TIMER] ...") and never reach the caller.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class ServerConfigTimer {
 public:
  static constexpr const char* kKeyPrefix = "server_config_start_";

  static ServerConfigTimer& instance();

  toolkit::async::Future<void> saveConfigStartTime(std::string serviceId);
  // The stored local time as an instant; none when absent or unreadable.
  toolkit::async::Future<std::optional<time::WallTime>> getConfigStartTime(std::string serviceId);
  // Removes the start times of services not in the set; other keys are never touched.
  toolkit::async::Future<void> retainOnlyProvisioning(std::set<std::string> serviceIds);

  // "MM:SS" with at least two digits each; minutes are not capped (3725 gives "62:05").
  static std::string formatTime(std::int64_t seconds);

 private:
  static toolkit::async::Task<> saveTask(std::string serviceId);
  static toolkit::async::Task<std::optional<time::WallTime>> getTask(std::string serviceId);
  static toolkit::async::Task<> pruneTask(std::set<std::string> serviceIds);
};

}  // namespace korvel::app
