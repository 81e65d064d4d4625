/*
 * Sets up carrier sockets for dialing. The settings carry a hook that is meant to run on each
 * socket before it connects; the physical dialer's hook binds the socket first and tunes it
 * second.
 */
#include "native/draxo/ports/carrier_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <utility>

namespace korvel::core::ports {

runtime::Error tuneCarrierSocket(runtime::SocketControl& socket) {
  return socket.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
}

// Index 0 stands for no interface.
runtime::Error unbindCarrierSocket(runtime::SocketControl& socket) { return socket.bindToInterfaceIndex(0); }

const runtime::Error& ErrCarrierSocketProtection() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "DRAXO carrier socket protection failed");
  return err;
}

runtime::TcpDialOptions carrierTcpOptions(runtime::SocketHook beforeConnect) {
  runtime::TcpDialOptions options;
  options.connectTimeout = std::chrono::seconds(10);
  // An idle peer that vanishes is noticed after about 30 s: 15 s idle, then 3 probes 5 s apart.
  options.keepAlive = runtime::KeepAlive{true, std::chrono::seconds(15), std::chrono::seconds(5), 3};
  options.beforeConnect = std::move(beforeConnect);
  return options;
}

runtime::TcpDialOptions physicalDialOptions(SocketProtectFunc protector) {
  return carrierTcpOptions([protector = std::move(protector)](runtime::SocketControl& socket) -> runtime::Error {
    // A refused binding ends the hook before any tuning.
    if (protector && !protector(socket.nativeHandle())) return ErrCarrierSocketProtection();
    return tuneCarrierSocket(socket);
  });
}

}  // namespace korvel::core::ports
