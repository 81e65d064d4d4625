#include "lib/netstack/udp/udp_forwarder_request.h"

#include "lib/netstack/udp/udp_endpoint.h"
#include "lib/netstack/udp/udp_protocol.h"

#include <vector>

namespace korvel::netstack {

UdpForwarderRequest::UdpForwarderRequest(std::shared_ptr<Stack> stack, UdpProtocol& protocol,
                                         TransportEndpointId id, NetworkPacket packet, std::size_t payloadOffset)
    : _stack(std::move(stack)),
      _protocol(protocol),
      _id(std::move(id)),
      _packet(std::move(packet)),
      _payloadOffset(payloadOffset) {}

std::span<const std::byte> UdpForwarderRequest::payload() const { return _packet.data.bytes().subspan(_payloadOffset); }

runtime::Result<std::shared_ptr<UdpEndpoint>> UdpForwarderRequest::createEndpoint() {
  if (_created) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "endpoint already created");
  auto endpoint = _protocol.bind(_id);
  if (!endpoint) return endpoint.error();
  _created = true;
  const auto first = payload();
  (*endpoint)->deliver(std::vector<std::byte>(first.begin(), first.end()));
  return endpoint;
}

}  // namespace korvel::netstack
