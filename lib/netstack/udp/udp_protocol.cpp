#include "lib/netstack/udp/udp_protocol.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/stack/application_packet.h"
#include "lib/netstack/udp/udp_header.h"
#include "lib/runtime/conn_errors.h"

#include <vector>

namespace korvel::netstack {

Stack::TransportFactory UdpProtocol::factory(Options options) {
  return [options](Stack& stack) { return std::make_shared<UdpProtocol>(stack, options); };
}

UdpProtocol::UdpProtocol(Stack& stack, Options options) : _stack(stack), _options(options) {}

std::uint8_t UdpProtocol::protocolNumber() const { return kProtocolUdp; }

void UdpProtocol::setForwarder(UdpForwarderHandler handler) {
  _stack.dispatch([weak = weak_from_this(), handler = std::move(handler)]() mutable {
    if (auto self = weak.lock()) self->_forwarder = std::move(handler);
  });
}

runtime::Result<std::shared_ptr<UdpEndpoint>> UdpProtocol::bind(const TransportEndpointId& id) {
  if (_shutDown) return runtime::closedError();
  auto it = _endpoints.find(id);
  if (it != _endpoints.end() && !it->second.expired()) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "address already in use");
  }
  auto endpoint = std::make_shared<UdpEndpoint>(_stack.shared_from_this(), weak_from_this(), id, _options.receiveBuffer);
  _endpoints[id] = endpoint;
  return endpoint;
}

std::vector<PacketBuffer> UdpProtocol::handOverUnanswered() {
  // Closing a flow unbinds it: the endpoints are gathered first.
  std::vector<std::shared_ptr<UdpEndpoint>> bound;
  bound.reserve(_endpoints.size());
  for (const auto& [id, weak] : _endpoints) {
    if (auto endpoint = weak.lock()) bound.push_back(std::move(endpoint));
  }
  std::vector<PacketBuffer> packets;
  for (const auto& endpoint : bound) {
    auto taken = endpoint->handOverIfUnanswered();
    if (!taken) continue;
    const TransportEndpointId& id = endpoint->id();
    for (const auto& payload : *taken) {
      packets.push_back(applicationPacket(
          id, kProtocolUdp, buildUdpDatagram(id.remoteAddress, id.remotePort, id.localAddress, id.localPort, payload)));
    }
  }
  return packets;
}

void UdpProtocol::unbind(const TransportEndpointId& id, const UdpEndpoint* endpoint) {
  auto it = _endpoints.find(id);
  if (it == _endpoints.end()) return;
  auto current = it->second.lock();
  // Only the endpoint that is bound may unbind (a dead entry goes in any case).
  if (!current || current.get() == endpoint) _endpoints.erase(it);
}

DeliveryVerdict UdpProtocol::deliver(NetworkPacket& packet) {
  auto& counters = _stack.counters().udp;
  const ByteView segment = packet.transportView();
  auto header = parseUdpHeader(segment);
  if (!header || header->destinationPort == 0 || header->sourcePort == 0 ||
      !udpChecksumValid(packet.source, packet.destination, segment.bytes().first(header->length))) {
    counters.malformed.add();
    return DeliveryVerdict::malformed;
  }
  counters.datagramsReceived.add();
  const TransportEndpointId id{packet.destination, header->destinationPort, packet.source, header->sourcePort};
  const auto payload = segment.bytes().subspan(kUdpHeader, header->length - kUdpHeader);

  if (deliverToBound(id, payload)) return DeliveryVerdict::delivered;
  if (packet.destination.isMulticastOrBroadcast() || packet.destination.isUnspecified() ||
      packet.source.isUnspecified()) {
    // Nobody can answer from (or to) such an address, and no error may be sent about it.
    counters.multicastDropped.add();
    return DeliveryVerdict::delivered;
  }
  if (_forwarder) {
    // The request gets its own clone: the handler may keep it past this packet.
    const std::size_t payloadOffset = packet.networkHeaderLength + kUdpHeader;
    NetworkPacket clone;
    clone.source = packet.source;
    clone.destination = packet.destination;
    clone.protocol = packet.protocol;
    clone.ttl = packet.ttl;
    clone.trafficClass = packet.trafficClass;
    clone.reassembled = packet.reassembled;
    clone.networkHeaderLength = packet.networkHeaderLength;
    clone.data = packet.data.clone();
    clone.data.truncate(payloadOffset + payload.size());
    if (offerToForwarder(id, std::move(clone), payloadOffset)) return DeliveryVerdict::delivered;
  }
  counters.portUnreachable.add();
  return DeliveryVerdict::portUnreachable;
}

void UdpProtocol::redeliver(const TransportEndpointId& id, std::span<const std::byte> payload) {
  if (_shutDown) return;
  _stack.counters().udp.redelivered.add();
  if (deliverToBound(id, payload) || !_forwarder) return;
  // The datagram as the application sent it, transport part only: the network header it
  // came with is not kept past its first delivery.
  NetworkPacket packet;
  packet.source = id.remoteAddress;
  packet.destination = id.localAddress;
  packet.protocol = kProtocolUdp;
  packet.data = buildUdpDatagram(id.remoteAddress, id.remotePort, id.localAddress, id.localPort, payload);
  (void)offerToForwarder(id, std::move(packet), kUdpHeader);
}

bool UdpProtocol::deliverToBound(const TransportEndpointId& id, std::span<const std::byte> payload) {
  auto it = _endpoints.find(id);
  if (it == _endpoints.end()) return false;
  if (auto endpoint = it->second.lock(); endpoint && !endpoint->closed()) {
    endpoint->deliver(std::vector<std::byte>(payload.begin(), payload.end()));
    return true;
  }
  // Gone, or closed with its unbinding still on its way here: its reader takes nothing
  // more, so the datagram starts the flow anew instead of being lost with the old one.
  _endpoints.erase(it);
  return false;
}

bool UdpProtocol::offerToForwarder(const TransportEndpointId& id, NetworkPacket packet, std::size_t payloadOffset) {
  UdpForwarderRequest request(_stack.shared_from_this(), *this, id, std::move(packet), payloadOffset);
  // Copied: the handler may replace the forwarder while it runs.
  auto handler = _forwarder;
  if (handler(request)) return true;
  _stack.counters().udp.forwarderDeclined.add();
  return false;
}

void UdpProtocol::shutdown() {
  _shutDown = true;
  _forwarder = nullptr;
  auto endpoints = std::move(_endpoints);
  _endpoints.clear();
  for (auto& [id, weak] : endpoints) {
    if (auto endpoint = weak.lock()) endpoint->closeFromStack();
  }
}

}  // namespace korvel::netstack
