// The one-shot health poll of a connected tunnel (the poll policy's tunnel-check interval
// plus a random share of its jitter): each tick re-arms the poll first and then, while the
// page shows the tunnel on and no connect call runs, checks the tunnel without the settle
// wait. The page's health hooks are set up and released here too.

#include <chrono>
#include <memory>

#include "app/features/autofix/autofix_bypass.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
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

void HomePageState::_startTunnelPoll() {
  const std::chrono::milliseconds jitterBound = ClientPollPolicy::tunnelCheckJitter();
  const time::Duration jitter =
      jitterBound.count() > 0 ? std::chrono::milliseconds(jitterSource().nextInt(jitterBound.count() + 1))
                              : time::Duration::zero();
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const time::Duration delay = ClientPollPolicy::tunnelCheck() + jitter;
  _liveTunnel._tunnelPollTimer.emplace(*toolkit::async::Executor::current(), delay, [this, weak] {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    if (!me || !mounted()) return;
    _startTunnelPoll();
    if (_connectState != ConnectState::connect || _connectFlow._connectCallRunning) return;
    _checkTunnelHealth(/*settle=*/false).ignore();
  });
}

void HomePageState::_initHealthHooks() {}

void HomePageState::_disposeHealthHooks() {
  _health._tunnelHealthSnackTimer.reset();
  // An open VPN-off window ends without the VPN's return; nothing of it is waited for.
  if (HomeAutofixOffWindowPtr window = std::exchange(_health._autofixOffWindow, nullptr)) {
    if (window->timeLimit) window->timeLimit->cancel();
    if (!window->closed) {
      window->closed = true;
      ReconnectHold::setCheckWindow(false);
      if (window->bypassStarted) AutofixBypassProxy::stop().ignore();
      MyVPN::endCheckHold(window->hold).ignore();
    }
  }
}

}  // namespace korvel::app
