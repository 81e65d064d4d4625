/*
 * Prepares carrier sockets before they connect, through hooks placed in the dial options. For TCP
 * the hook first hands the descriptor to the protector and then tunes the socket; for UDP it stops
 * after the protector. A refusal ends the hook with the shared protection error, whereas errors
 * from tuning are dropped.
 */
#include "native/draxo/sshcarrier/socket/carrier_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <utility>

namespace korvel::core::ports {

void tuneCarrierSocket(runtime::SocketControl& socket) {
  // Each option stands alone: one the system refuses does not keep the others off.
  const runtime::Error segment = socket.setMaxSegment(carrierMaxSegment);
  const runtime::Error giveUp = socket.setMaxRetransmitTime(carrierUserTimeout);
  const runtime::Error nagle = socket.setIntOption(IPPROTO_TCP, TCP_NODELAY, 1);
  (void)segment;
  (void)giveUp;
  (void)nagle;
}

void unbindCarrierSocket(runtime::SocketControl& socket) {
  // One binding serves both families here, where the target system has one per family.
  const runtime::Error lifted = socket.bindToInterfaceIndex(0);
  (void)lifted;
}

const runtime::Error& ErrCarrierSocketProtection() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "DRAXO carrier socket protection failed");
  return err;
}

runtime::TcpDialOptions carrierTcpOptions(runtime::SocketHook beforeConnect) {
  runtime::TcpDialOptions options;
  options.connectTimeout = std::chrono::seconds(10);
  // An idle connection to a dead peer is given up after about 30 s: 15 s idle plus 3 probes 5 s
  // apart, in line with the 30 s carrierUserTimeout for unacknowledged data.
  options.keepAlive = runtime::KeepAlive{true, std::chrono::seconds(15), std::chrono::seconds(5), 3};
  options.beforeConnect = std::move(beforeConnect);
  return options;
}

runtime::TcpDialOptions physicalDialOptions(SocketProtectFunc protector) {
  return carrierTcpOptions([protector = std::move(protector)](runtime::SocketControl& socket) -> runtime::Error {
    if (protector && !protector(socket.nativeHandle())) return ErrCarrierSocketProtection();
    tuneCarrierSocket(socket);
    return {};
  });
}

runtime::UdpDialOptions physicalUdpOptions(SocketProtectFunc protector) {
  runtime::UdpDialOptions options;
  options.beforeConnect = [protector = std::move(protector)](runtime::SocketControl& socket) -> runtime::Error {
    if (protector && !protector(socket.nativeHandle())) return ErrCarrierSocketProtection();
    return {};
  };
  return options;
}

}  // namespace korvel::core::ports
