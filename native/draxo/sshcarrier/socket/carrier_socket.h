#pragma once

// The sockets of carriers: how they are tuned after their binding, how a binding is lifted,
// and the TCP settings every carrier dial uses.

#include "lib/runtime/error.h"
#include "lib/runtime/socket_control.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/runtime/udp_dialer.h"

#include <chrono>
#include <functional>

namespace korvel::core::ports {

// The TCP maximum segment size of every carrier socket: small enough that a carrier's
// segments pass the tunnels and encapsulations of the paths it meets without fragmenting.
inline constexpr int carrierMaxSegment = 1220;
// How long a carrier's written data may stay unacknowledged before the system gives the
// connection up, so a dead path ends the carrier instead of retransmitting for minutes.
inline constexpr time::Duration carrierUserTimeout = std::chrono::milliseconds(30000);

// Binds a socket to the physical interface; false when it could not.
using SocketProtectFunc = std::function<bool(int fd)>;

// Sets the carrier's segment size and give-up time, and sends segments without waiting to
// coalesce them. Applied before the socket connects; an option the system refuses is left
// as it is (the carrier works untuned).
void tuneCarrierSocket(runtime::SocketControl& socket);
// Lifts a binding to one interface (of either family), so the socket follows the routing
// table. A refusal leaves the binding in place.
void unbindCarrierSocket(runtime::SocketControl& socket);

// "DRAXO carrier socket protection failed": the protector refused a carrier socket.
const runtime::Error& ErrCarrierSocketProtection();

// The settings of a carrier's TCP dial: a 10 s connect time-out and keep-alive after 15 s
// idle, every 5 s, 3 probes.
runtime::TcpDialOptions carrierTcpOptions(runtime::SocketHook beforeConnect);

// The physical dialer's settings: each socket is bound by the protector and then tuned; a
// refused binding fails that connection with ErrCarrierSocketProtection. Without a
// protector sockets are only tuned.
runtime::TcpDialOptions physicalDialOptions(SocketProtectFunc protector);
// The same binding for the physical dialer's UDP sockets (direct flows, local DNS), which
// are not tuned.
runtime::UdpDialOptions physicalUdpOptions(SocketProtectFunc protector);

}  // namespace korvel::core::ports
