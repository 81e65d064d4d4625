#pragma once

#include "lib/netstack/ip/network_packet.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/runtime/result.h"

#include <functional>
#include <memory>
#include <span>

namespace korvel::netstack {

class Stack;
class UdpEndpoint;
class UdpProtocol;

// A datagram of a flow the stack has no endpoint for, offered to the UDP forwarder. The
// handler runs on the delivery path of the datagram (the stack's strand, while the
// injected packet is processed), so it must not block: it decides, creates the endpoint
// when it takes the flow, and starts whatever relays the flow on tasks of its own.
class UdpForwarderRequest {
 public:
  UdpForwarderRequest(std::shared_ptr<Stack> stack, UdpProtocol& protocol, TransportEndpointId id,
                      NetworkPacket packet, std::size_t payloadOffset);

  const TransportEndpointId& id() const { return _id; }
  const std::shared_ptr<Stack>& stack() const { return _stack; }
  // The request's own clone of the first datagram, and its UDP payload.
  const NetworkPacket& packet() const { return _packet; }
  std::span<const std::byte> payload() const;

  // Binds the flow's endpoint (local = id.local, connected to id.remote) with the first
  // datagram waiting in it. Once: a second call, or a flow already bound, fails.
  runtime::Result<std::shared_ptr<UdpEndpoint>> createEndpoint();

 private:
  std::shared_ptr<Stack> _stack;
  UdpProtocol& _protocol;
  TransportEndpointId _id;
  NetworkPacket _packet;
  std::size_t _payloadOffset;
  bool _created = false;
};

// Answers true when it took the flow (the datagram counts as delivered), false to decline
// (the application gets an ICMP port unreachable, rate-limited).
using UdpForwarderHandler = std::function<bool(UdpForwarderRequest& request)>;

}  // namespace korvel::netstack
