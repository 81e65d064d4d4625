// Connects in progress: the newest connect that has not answered yet, for the views that
// report the tunnel while its start is still on the way (enrolment, downloads, the queue of
// native starts), before any engine reads connecting.

#include "app/services/connection/my_vpn.h"

namespace korvel::app {

std::optional<MyVPN::PendingConnect> MyVPN::_pendingConnect;

RevisionCounter& MyVPN::connectActivity() {
  static auto* activity = new RevisionCounter;  // listeners live as long as the process
  return *activity;
}

std::optional<MyVPN::PendingConnect> MyVPN::pendingConnect() {
  if (!_pendingConnect || _pendingConnect->intent != intentRevision) return std::nullopt;
  return _pendingConnect;
}

std::uint64_t MyVPN::_beginPendingConnect(std::optional<std::string> serviceId, std::optional<VPNProtocolType> protocol,
                                          int intent) {
  static std::uint64_t tokens = 0;
  _pendingConnect = PendingConnect{std::move(serviceId), protocol, intent, ++tokens};
  connectActivity().raise();
  return _pendingConnect->token;
}

void MyVPN::_adoptPendingIntent(std::uint64_t token, int intent) {
  if (_pendingConnect && _pendingConnect->token == token) _pendingConnect->intent = intent;
}

void MyVPN::_endPendingConnect(std::uint64_t token) {
  if (!_pendingConnect || _pendingConnect->token != token) return;
  _pendingConnect.reset();
  connectActivity().raise();
}

}  // namespace korvel::app
