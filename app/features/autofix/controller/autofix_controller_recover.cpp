// Recovering the VPN: a stuck tunnel stopped by force and reconnected (or checked again),
// and the return of a VPN that the check took down when nothing else brought it back.

#include <string>

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/controller/autofix_owner_call.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

std::string flagText(const std::optional<bool>& flag) {
  if (!flag) return "null";
  return *flag ? "true" : "false";
}

}  // namespace

async::Task<void> AutofixController::_stopAndReconnect() {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (_disposed || !isCurrentAccount()) co_return;
  const int run = ++_run;
  _report.reset();
  _set(AutofixPhase::forceStopping);

  bool stopped = false;
  try {
    const async::Future<bool> stopping = async::timeout(detail::callOwner(_options.forceStop), kForceStopLimit, *_home);
    stopped = co_await stopping;
  } catch (...) {
    stopped = false;
  }
  if (!_runCurrent(run)) co_return;
  log::debug(kLogTag, std::string("stop and reconnect: stopped=") + (stopped ? "true" : "false"));
  if (!stopped) {
    _stopFailed = true;
    event("autofix_network_checked", {{"step", "force_stop"}, {"stopped", false}});
    _set(AutofixPhase::tunnelStuck);
    co_return;
  }

  _facts.reset();
  _set(AutofixPhase::reconnecting);
  const async::Task<Carried> carrying = _carry(_options.reconnect);
  const Carried carried = co_await carrying;
  if (!_runCurrent(run)) co_return;
  const std::optional<bool> traffic = carried.timedOut ? std::optional<bool>(false) : carried.ok;
  log::debug(kLogTag, "stop and reconnect: traffic=" + flagText(traffic));
  json::Json properties = {{"step", "force_stop"}, {"stopped", true}};
  if (traffic) properties["traffic"] = *traffic;
  event("autofix_network_checked", properties);
  if (traffic == true) {
    _acted = true;
    _set(AutofixPhase::done);
    co_return;
  }
  const async::Task<void> again = _start();
  co_await again;
}

async::Task<void> AutofixController::_restoreIfNeeded() {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (!isCurrentAccount() || _acted || _restored) co_return;
  bool wasUp = false;
  if (_facts) {
    wasUp = _facts->wasConnected;
  } else if (_options.checkWindowOpen) {
    try {
      wasUp = _options.checkWindowOpen();
    } catch (...) {
      wasUp = false;
    }
  }
  if (!wasUp) co_return;
  // A tunnel that was up but carried nothing is not brought back, unless the backend found
  // everything in order.
  if (_facts && _facts->tunnel == false && !(_state && _state->allOk)) co_return;
  _restored = true;
  try {
    const async::Future<void> restoring = detail::callOwner(_options.restore);
    co_await restoring;
  } catch (...) {
  }
}

}  // namespace korvel::app
