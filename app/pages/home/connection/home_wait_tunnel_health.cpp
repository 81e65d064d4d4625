// The connected tunnel's health as far as the waits need it: the health watchdog's sessions,
// the one-shot health poll (the poll policy's tunnel-check interval plus a random share of
// its jitter), and the readings the health check works from. The check itself does not yet
// judge the tunnel: a poll that fires finds nothing to do.

#include <chrono>
#include <memory>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/polling/client_poll_policy.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/random_source.h"

namespace korvel::app {

namespace {

toolkit::async::RandomSource& jitterSource() {
  static toolkit::async::SystemRandomSource source;
  return source;
}

}  // namespace

TunnelHealthWatchdog& HomePageState::_tunnelHealthWatchdog() {
  if (!_tunnelHealth) _tunnelHealth = std::make_unique<TunnelHealthWatchdog>();
  return *_tunnelHealth;
}

void HomePageState::_startTunnelPoll() {
  const std::chrono::milliseconds jitterBound = ClientPollPolicy::tunnelCheckJitter();
  const time::Duration jitter =
      jitterBound.count() > 0 ? std::chrono::milliseconds(jitterSource().nextInt(jitterBound.count() + 1))
                              : time::Duration::zero();
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const time::Duration delay = ClientPollPolicy::tunnelCheck() + jitter;
  _tunnelPollTimer.emplace(*toolkit::async::Executor::current(), delay, [this, weak] {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    if (!me || !mounted()) return;
    // The fired timer stays in place, no longer active: no poll is pending.
    _verifyTunnelHealth().ignore();
  });
}

toolkit::async::Task<void> HomePageState::_verifyTunnelHealth() { co_return; }

toolkit::async::Task<std::optional<DraxoQualitySample>> HomePageState::_sampleDraxoQualitySafe() {
  // The core's quality report is not read yet: no sample.
  co_return std::nullopt;
}

toolkit::async::Task<bool> HomePageState::_deviceHasNetwork(std::string by) {
  (void)by;
  // The device's own network is not judged yet: a dead-looking tunnel is the tunnel's.
  co_return true;
}

void HomePageState::_initHealthHooks() {}

void HomePageState::_disposeHealthHooks() {}

toolkit::ui::WidgetPtr HomePageState::_connectionCheckButton(toolkit::ui::BuildContext&) { return nullptr; }

}  // namespace korvel::app
