#pragma once

#include "lib/runtime/error.h"

namespace korvel::netstack::tcp {

// The errors a TCP connection ends with, each one shared value of the runtime's kinds, never
// destroyed (valid while the process exits).
// The peer answered the SYN with a RST (or reset the handshake): refused kind.
const runtime::Error& refusedError();
// The peer reset an established connection: reset kind.
const runtime::Error& resetError();
// Retransmissions, probes or the handshake went unanswered: an I/O time-out.
const runtime::Error& timedOutError();
// The stack under the connection stopped: closed kind.
const runtime::Error& stackStoppedError();

}  // namespace korvel::netstack::tcp
