#include "app/services/quality/tunnel_network_check.h"

#include <chrono>

#include "lib/log/log.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

TunnelNetworkCheck::TunnelNetworkCheck(std::string trigger, time::Duration asleep, time::WallTime startedAt)
    : _trigger(std::move(trigger)), _asleep(asleep), _startedAt(startedAt) {}

toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> TunnelNetworkCheck::begin(const NetworkWakeEvent& event) {
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  return toolkit::async::makeReadyFuture(
      std::make_shared<TunnelNetworkCheck>(std::string(event.name()), event.asleep, now));
}

void TunnelNetworkCheck::noteStatus(bool connected) {
  if (_finished) return;
  if (_lastConnected && *_lastConnected != connected) ++_statusChanges;
  _lastConnected = connected;
}

void TunnelNetworkCheck::finish(const std::string& action, const std::string& protocol, const std::string& result,
                                const std::optional<std::string>& skipped) {
  if (_finished) return;
  _finished = true;
  _result = result;
  _skipped = skipped;
  const auto asleepS = std::chrono::duration_cast<std::chrono::seconds>(_asleep).count();
  std::string line = "trigger=" + _trigger + " asleep_s=" + std::to_string(asleepS) + " result=" + result +
                     " action=" + action + " protocol=" + protocol + " platform=windows" +
                     " status_changes=" + std::to_string(_statusChanges);
  if (skipped) line += " skipped=" + *skipped;
  log::debug("tunnel_network_check", line);
}

}  // namespace korvel::app
