#pragma once

// Restart waits: following a restart of a service's VPN software until the backend reports
// it done, failed, or it runs out of time. The waits live in one process-wide registry keyed
// by service id, so a wait outlives the screen that started it: a screen opened later joins
// the same wait instead of starting another.
//
//   RestartWaitPtr wait = RestartWaits::instance().waitForRestart(0, "42");
//   ListenerHandle h = wait->slow().addScopedListener([&] { if (wait->slow().value()) showSlow(); });
//   wait->outcome().onComplete([](const Future<RestartOutcome>& f) { show(f.value()); });
//
// A wait polls `getRestartStatus` every poll interval: "done" ends it with done, "failed"
// with rebootFailed when the error code is "reboot_failed" and failed otherwise; a read
// that fails is skipped. It ends with timedOut past its deadline or when its poll budget
// (time-out / interval, kept within 1..100000) is used up. `slow` turns true once the
// restart has run for 150 s (by the backend's elapsed seconds or the local count). On done
// the tunnel running on the service is reconnected in the background, its failure ignored.
// A wait is in the registry from its creation until it ends; at most one per service id.
// Everything runs on the app's event loop (the executor current when the wait starts).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/server_ops/restart_result.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class RestartOutcome { done, failed, rebootFailed, timedOut };

class RestartWait {
 public:
  RestartWait(std::string serviceId, bool slow);
  RestartWait(const RestartWait&) = delete;
  RestartWait& operator=(const RestartWait&) = delete;

  const std::string& serviceId() const { return _serviceId; }
  // True once the restart counts as slow; its listeners hear of the change once.
  toolkit::async::ValueNotifier<bool>& slow() { return _slow; }
  // Completes exactly once, when the wait ends.
  toolkit::async::Future<RestartOutcome> outcome() const { return _outcome.future(); }
  bool ended() const { return _outcome.isCompleted(); }

 private:
  friend struct RestartPoller;
  std::string _serviceId;
  toolkit::async::ValueNotifier<bool> _slow;
  toolkit::async::Completer<RestartOutcome> _outcome;
};

using RestartWaitPtr = std::shared_ptr<RestartWait>;

// The restart status of the service; none on a failed read or a throw (a wait skips such a
// poll, a page treats it as no answer).
toolkit::async::Task<std::optional<RestartStatus>> readRestartStatus(std::string serviceId);

class RestartWaits {
 public:
  static constexpr time::Duration kRestartPollInterval = std::chrono::seconds(3);
  static constexpr time::Duration kRestartTimeout = std::chrono::seconds(420);
  // From this many seconds of a running restart on, it is shown as slow.
  static constexpr std::int64_t kSlowAfterSeconds = 150;
  // The tunnel reconnect after a done restart.
  static constexpr int kReconnectAttempts = 3;
  static constexpr time::Duration kReconnectRetryDelay = std::chrono::seconds(2);

  // The one registry of the process; created on first use, never freed.
  static RestartWaits& instance();

  // The running wait of the service, or a new one (already slow when elapsedSeconds is 150
  // or more) whose poller starts now on the current executor.
  RestartWaitPtr waitForRestart(std::int64_t elapsedSeconds, const std::string& serviceId,
                                time::Duration pollInterval = kRestartPollInterval,
                                time::Duration timeout = kRestartTimeout);
  // The running wait of the service; null when none runs.
  RestartWaitPtr find(const std::string& serviceId) const;
  std::size_t size() const { return _waits.size(); }

 private:
  void remove(const RestartWait& wait);
  friend struct RestartPoller;
  std::map<std::string, RestartWaitPtr> _waits;
};

}  // namespace korvel::app
