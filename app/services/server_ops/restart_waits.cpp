#include "app/services/server_ops/restart_waits.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "app/services/connection/my_vpn.h"
#include "app/services/server_ops/server_operations.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr const char* kLogTag = "restart_waits";

std::int64_t pollBudget(time::Duration pollInterval, time::Duration timeout) {
  if (pollInterval <= time::Duration::zero()) return 1;
  return std::clamp<std::int64_t>(timeout / pollInterval, 1, 100000);
}

std::optional<RestartOutcome> finalOutcomeOf(const RestartStatus& status) {
  if (status.state == "done") return RestartOutcome::done;
  if (status.state == "failed") {
    return status.errorCode == std::optional<std::string>("reboot_failed") ? RestartOutcome::rebootFailed
                                                                           : RestartOutcome::failed;
  }
  return std::nullopt;
}


}  // namespace

RestartWait::RestartWait(std::string serviceId, bool slow) : _serviceId(std::move(serviceId)), _slow(slow) {}

// The poller of one wait. It never touches a page: pages watch `slow` and `outcome`.
struct RestartPoller {
  static async::Task<void> run(RestartWaitPtr wait, std::int64_t elapsedSeconds, time::Duration pollInterval,
                               time::Duration timeout) {
    RestartOutcome outcome = RestartOutcome::timedOut;
    try {
      async::Executor& executor = *async::Executor::current();
      const time::MonoTime deadline = executor.now() + timeout;
      const std::int64_t budget = pollBudget(pollInterval, timeout);
      time::Duration elapsed = std::chrono::seconds(elapsedSeconds);
      for (std::int64_t poll = 0; poll < budget; ++poll) {
        co_await async::delay(pollInterval);
        elapsed += pollInterval;
        async::Task<std::optional<RestartStatus>> reading = readRestartStatus(wait->serviceId());
        const std::optional<RestartStatus> status = co_await reading;
        if (status) {
          if (std::optional<RestartOutcome> ended = finalOutcomeOf(*status)) {
            outcome = *ended;
            break;
          }
        }
        const bool backendSlow = status && status->elapsedSeconds && *status->elapsedSeconds >= RestartWaits::kSlowAfterSeconds;
        if (backendSlow || elapsed >= std::chrono::seconds(RestartWaits::kSlowAfterSeconds)) wait->_slow.setValue(true);
        if (executor.now() > deadline) break;
      }
    } catch (const std::exception& e) {
      log::warning(kLogTag, std::string("restart wait ended by an error: ") + e.what());
      outcome = RestartOutcome::timedOut;
    }
    finish(std::move(wait), outcome);
  }

  static void finish(RestartWaitPtr wait, RestartOutcome outcome) {
    RestartWaits::instance().remove(*wait);
    if (outcome == RestartOutcome::done) reconnect(wait->serviceId());
    wait->_outcome.tryComplete(outcome);
  }

  // The tunnel on the service takes the restarted server; started without waiting for it,
  // and its failure does not change the outcome.
  static void reconnect(const std::string& serviceId) {
    try {
      async::Future<bool> reconnecting =
          MyVPN::reconnectIfActive(serviceId, {.maxAttempts = RestartWaits::kReconnectAttempts,
                                               .retryDelay = RestartWaits::kReconnectRetryDelay});
      reconnecting.ignore();
    } catch (const std::exception& e) {
      log::warning(kLogTag, std::string("reconnect after a restart failed: ") + e.what());
    }
  }
};

RestartWaits& RestartWaits::instance() {
  static RestartWaits* registry = new RestartWaits();
  return *registry;
}

RestartWaitPtr RestartWaits::waitForRestart(std::int64_t elapsedSeconds, const std::string& serviceId,
                                            time::Duration pollInterval, time::Duration timeout) {
  if (RestartWaitPtr running = find(serviceId)) return running;
  auto wait = std::make_shared<RestartWait>(serviceId, elapsedSeconds >= kSlowAfterSeconds);
  _waits[serviceId] = wait;
  RestartPoller::run(wait, elapsedSeconds, pollInterval, timeout).future().ignore();
  return wait;
}

RestartWaitPtr RestartWaits::find(const std::string& serviceId) const {
  auto it = _waits.find(serviceId);
  return it == _waits.end() ? nullptr : it->second;
}

void RestartWaits::remove(const RestartWait& wait) {
  auto it = _waits.find(wait.serviceId());
  if (it != _waits.end() && it->second.get() == &wait) _waits.erase(it);
}

async::Task<std::optional<RestartStatus>> readRestartStatus(std::string serviceId) {
  try {
    async::Task<std::optional<RestartStatus>> reading = getRestartStatus(std::move(serviceId));
    std::optional<RestartStatus> status = co_await reading;
    co_return status;
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("restart status read failed: ") + e.what());
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
