#pragma once

#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/transport/transport_protocol.h"
#include "lib/netstack/udp/udp_endpoint.h"
#include "lib/netstack/udp/udp_forwarder_request.h"
#include "lib/runtime/result.h"

#include <cstddef>
#include <memory>
#include <span>
#include <unordered_map>

namespace korvel::netstack {

// UDP (RFC 768) on the stack. A datagram goes to the endpoint bound to its flow (one being
// closed counts as none); one without an endpoint goes to the forwarder (the new-flow
// handler), except datagrams to multicast or broadcast addresses, which the stack cannot
// answer from and drops quietly.
// Declined or unhandled datagrams are answered with a port unreachable (by the stack,
// rate-limited, never for multicast or broadcast).
struct UdpProtocolOptions {
  // Bytes an endpoint holds for its reader; a datagram is taken while less than this is
  // queued, so one datagram of any size always fits.
  std::size_t receiveBuffer = 32768;
};

class UdpProtocol final : public TransportProtocol, public std::enable_shared_from_this<UdpProtocol> {
 public:
  using Options = UdpProtocolOptions;

  static Stack::TransportFactory factory(Options options = {});
  UdpProtocol(Stack& stack, Options options);

  // Installs (or, with an empty handler, removes) the new-flow handler; any thread.
  void setForwarder(UdpForwarderHandler handler);

  // Binds an endpoint for a flow; strand only. Fails when the flow is bound already.
  runtime::Result<std::shared_ptr<UdpEndpoint>> bind(const TransportEndpointId& id);
  // Endpoints bound now; strand only.
  std::size_t boundEndpoints() const { return _endpoints.size(); }

  // For a stack about to stop while another takes its traffic over (strand only): the
  // datagrams of every flow that has sent nothing back to its application yet (a name
  // lookup waiting for its answer, a flow still being dialled), as their applications sent
  // them (UDP in IP, from the application to the destination); those flows are closed. Each
  // flow's datagrams keep their order; the flows come in no order. Flows that answered are
  // left alone.
  std::vector<PacketBuffer> handOverUnanswered();

  // TransportProtocol.
  std::uint8_t protocolNumber() const override;
  DeliveryVerdict deliver(NetworkPacket& packet) override;
  void shutdown() override;

  // For UdpEndpoint: forgets the binding of `endpoint`, or with nullptr a binding whose
  // endpoint is gone (strand only).
  void unbind(const TransportEndpointId& id, const UdpEndpoint* endpoint);
  // For UdpEndpoint: the payload of a datagram that reached a flow which ended before
  // reading it, offered again as if it arrived now (strand only): the endpoint bound at `id`
  // takes it, or else the forwarder may start a flow with it. Nobody is told when neither
  // does: the application's datagram was taken once already.
  void redeliver(const TransportEndpointId& id, std::span<const std::byte> payload);

 private:
  // The endpoint bound at `id` takes the payload; false when none is bound (a closed one
  // counts as none and its binding goes).
  bool deliverToBound(const TransportEndpointId& id, std::span<const std::byte> payload);
  // Offers the first datagram of a new flow to the forwarder: true when it took the flow.
  bool offerToForwarder(const TransportEndpointId& id, NetworkPacket packet, std::size_t payloadOffset);

  Stack& _stack;
  Options _options;
  UdpForwarderHandler _forwarder;
  std::unordered_map<TransportEndpointId, std::weak_ptr<UdpEndpoint>, TransportEndpointIdHash> _endpoints;
  bool _shutDown = false;
};

}  // namespace korvel::netstack
