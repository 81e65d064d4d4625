#include "native/draxo/sshcarrier/ports/tracked_carrier_conn.h"

#include <utility>

namespace korvel::core::ports {

trackedCarrierConn::trackedCarrierConn(std::shared_ptr<runtime::Conn> conn, time::Clock& clock,
                                       runtime::CancelToken tunnelCtx, std::string host, std::string port,
                                       bool hasFallback)
    : ConnWrapper(std::move(conn)),
      _clock(clock),
      _tunnelCtx(std::move(tunnelCtx)),
      _host(std::move(host)),
      _port(std::move(port)),
      _hasFallback(hasFallback),
      _connectedAt(clock.now()),
      _state(getHostPortState(_host)) {}

void trackedCarrierConn::MarkStalled() {
  if (_stalled.exchange(true)) return;
  _state->markStalled(_port, _clock.now());
}

runtime::Error trackedCarrierConn::close() {
  std::call_once(_closeOnce, [this] {
    if (_stalled.load() && !_tunnelCtx.isDone()) _state->markStalled(_port, _clock.now());
  });
  return ConnWrapper::close();
}

runtime::Error trackedCarrierConn::controlSocket(const std::function<void(runtime::SocketControl&)>& fn) {
  auto* raw = inner()->as<runtime::RawSocketAccess>();
  if (raw == nullptr)
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "carrier connection has no raw socket");
  return raw->controlSocket(fn);
}

void markConnPortStalled(runtime::Conn& conn, time::Clock& clock) {
  if (auto* fallback = conn.as<draxo::PortFallback>()) {
    fallback->MarkStalled();
    return;
  }
  const runtime::ConnAddress remote = conn.remoteAddress();
  const std::string host = remote.host();
  if (host.empty() || remote.port() == 0) return;
  getHostPortState(host)->markStalled(std::to_string(remote.port()), clock.now());
}

}  // namespace korvel::core::ports
