#pragma once

// The connection a port-fallback dial answers: the winning TCP connection, which tells the
// SSH carrier whether another port is left to fall back to and takes stall reports back
// into the host's port memory.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn_capabilities.h"
#include "lib/runtime/conn_wrapper.h"
#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/settings/ssh_port_fallback.h"
#include "native/draxo/sshcarrier/ports/host_port_state.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace korvel::core::ports {

class trackedCarrierConn final : public runtime::ConnWrapper,
                                 public draxo::PortFallback,
                                 public runtime::StallMarker,
                                 public runtime::RawSocketAccess {
 public:
  trackedCarrierConn(std::shared_ptr<runtime::Conn> conn, time::Clock& clock, runtime::CancelToken tunnelCtx,
                     std::string host, std::string port, bool hasFallback);

  bool HasFallbackPorts() override { return _hasFallback; }
  // The first report marks the host's port stalled (and forgets it as the learned port);
  // later ones change nothing.
  void MarkStalled() override;
  void markStalled() override { MarkStalled(); }
  // Once: a connection that stalled, closed while its tunnel still runs, is marked stalled
  // again at the time of closing. Then closes the wrapped connection.
  runtime::Error close() override;
  // The raw socket of the wrapped connection; invalid argument when it has none.
  runtime::Error controlSocket(const std::function<void(runtime::SocketControl&)>& fn) override;

  const std::string& host() const { return _host; }
  const std::string& port() const { return _port; }
  time::MonoTime connectedAt() const { return _connectedAt; }
  bool stalled() const { return _stalled.load(); }

 protected:
  void* ownCapability(const std::type_info& type) override {
    return runtime::detail::offerCapability<draxo::PortFallback, runtime::StallMarker, runtime::RawSocketAccess,
                                            trackedCarrierConn>(this, type);
  }

 private:
  time::Clock& _clock;
  const runtime::CancelToken _tunnelCtx;
  const std::string _host;
  const std::string _port;
  const bool _hasFallback;
  const time::MonoTime _connectedAt;
  std::shared_ptr<hostPortState> _state;
  std::once_flag _closeOnce;
  std::atomic<bool> _stalled{false};
};

// Reports a stall on any carrier connection: a tracked one (however wrapped) as its own
// MarkStalled does; any other with a remote host and port marks that port stalled now.
void markConnPortStalled(runtime::Conn& conn, time::Clock& clock);

}  // namespace korvel::core::ports
