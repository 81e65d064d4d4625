// Connects in progress: the newest connect that has not answered yet, for the views that
// report the tunnel while its start is still on the way (enrolment, downloads, the queue of
// native starts), before any engine reads connecting.

#include "app/services/connection/my_vpn.h"

namespace korvel::app {

std::optional<MyVPN::PendingConnect> MyVPN::pendingConnect() {
  const ConnectionState& s = state();
  if (!s.pending._pendingConnect || s.pending._pendingConnect->intent != s.intentRevision) return std::nullopt;
  return s.pending._pendingConnect;
}

std::uint64_t MyVPN::_beginPendingConnect(std::optional<std::string> serviceId, std::optional<VPNProtocolType> protocol,
                                          int intent) {
  ConnectionState::PendingConnects& pending = state().pending;
  pending._pendingConnect = PendingConnect{std::move(serviceId), protocol, intent, ++pending.lastToken};
  pending.connectActivity.raise();
  return pending._pendingConnect->token;
}

void MyVPN::_adoptPendingIntent(std::uint64_t token, int intent) {
  std::optional<PendingConnect>& pending = state().pending._pendingConnect;
  if (pending && pending->token == token) pending->intent = intent;
}

void MyVPN::_endPendingConnect(std::uint64_t token) {
  ConnectionState::PendingConnects& pending = state().pending;
  if (!pending._pendingConnect || pending._pendingConnect->token != token) return;
  pending._pendingConnect.reset();
  pending.connectActivity.raise();
}

}  // namespace korvel::app
