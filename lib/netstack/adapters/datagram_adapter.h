#pragma once

#include "lib/netstack/udp/udp_endpoint.h"
#include "lib/netstack/udp/udp_forwarder_request.h"
#include "lib/runtime/datagram_conn.h"
#include "lib/runtime/result.h"

#include <memory>

namespace korvel::netstack {

// A UDP endpoint of the stack as a lib/runtime datagram connection (the application's flow
// seen from the forwarder): read() takes one datagram from the application, write() sends
// one to it, from id.local (the address the application addressed). Local address is that
// destination, remote address the application's socket, network "udp".
//  - Received datagrams wait in a queue bounded by the endpoint's receive buffer and
//    charged to a memory account of the stack; beyond either, they are dropped.
//  - Deadlines on the stack's runtime clock; a write never waits, so a write deadline
//    matters only once it has passed.
//  - Writes longer than the endpoint takes fail with invalid argument "message too long".
//  - close() unbinds the endpoint; dropping the connection does the same. A datagram that
//    reaches the stack once close() was called is a new flow for the forwarder. To end a
//    flow whose reads timed out without losing a datagram that arrives just then, a
//    forwarder asks the connection's IdleCloser (idle_closer.h).
//  - After the stack stops (or is destroyed) every operation answers the closed error;
//    nothing waits on the stack.
// Thread-safe as any Conn.
runtime::Result<std::shared_ptr<runtime::DatagramConn>> makeDatagramConn(std::shared_ptr<UdpEndpoint> endpoint);

// For a UDP forwarder handler: creates the flow's endpoint (the first datagram queued in
// it) and wraps it. Strand only, as the handler runs.
runtime::Result<std::shared_ptr<runtime::DatagramConn>> acceptDatagramConn(UdpForwarderRequest& request);

}  // namespace korvel::netstack
