#pragma once

// The sockets of carriers: how they are tuned after their binding, how a binding is lifted,
// and the TCP settings every carrier dial uses.

#include "lib/runtime/error.h"
#include "lib/runtime/socket_control.h"
#include "lib/runtime/tcp_dialer.h"

#include <functional>

namespace korvel::core::ports {

// Binds a socket to the physical interface; false when it could not.
using SocketProtectFunc = std::function<bool(int fd)>;

// Carriers carry interactive traffic: segments go out without waiting to be coalesced.
runtime::Error tuneCarrierSocket(runtime::SocketControl& socket);
// Lifts a binding to one interface, so the socket follows the routing table.
runtime::Error unbindCarrierSocket(runtime::SocketControl& socket);

// "DRAXO carrier socket protection failed": the protector refused a carrier socket.
const runtime::Error& ErrCarrierSocketProtection();

// The settings of a carrier's TCP dial: a 10 s connect time-out and keep-alive after 15 s
// idle, every 5 s, 3 probes.
runtime::TcpDialOptions carrierTcpOptions(runtime::SocketHook beforeConnect);

// The physical dialer's settings: each socket is bound by the protector and then tuned; a
// refused binding fails that connection with ErrCarrierSocketProtection. Without a
// protector sockets are only tuned.
runtime::TcpDialOptions physicalDialOptions(SocketProtectFunc protector);

}  // namespace korvel::core::ports
