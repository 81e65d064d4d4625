#pragma once

#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/network_packet.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvel::netstack {

// What a transport protocol tells the stack about one delivered packet.
enum class DeliveryVerdict {
  delivered,        // taken (or dropped by the protocol for its own reasons)
  portUnreachable,  // no endpoint and no handler took it: the stack answers with an ICMP
                    // port unreachable (never for multicast or broadcast, rate-limited)
  malformed,        // bad header or checksum: dropped and counted by the protocol
};

// An ICMP error that concerns a packet the stack sent, decoded for the transport whose
// packet it quotes.
struct ControlMessage {
  enum class Kind {
    portUnreachable,
    hostUnreachable,     // also network, admin-prohibited and other unreachable codes
    protocolUnreachable,
    packetTooBig,        // IPv4 fragmentation needed or IPv6 packet too big; see mtu
    timeExceeded,
    parameterProblem,
  };
  Kind kind = Kind::hostUnreachable;
  std::uint32_t mtu = 0;  // for packetTooBig: the next-hop MTU (0 when the sender gave none)
  // The quoted packet's addresses: source is the stack's side (the address it answered
  // from), destination the application.
  IpAddress source;
  IpAddress destination;
  std::uint8_t protocol = 0;
  // The start of the quoted transport header (at least 8 bytes: both ports, and for TCP
  // the sequence number).
  std::vector<std::byte> transportHeader;
};

// A transport protocol (UDP, TCP) plugged into a stack. The stack makes one per stack with
// its factory (Stack::Options::transports) and calls it only on the stack's strand.
class TransportProtocol {
 public:
  virtual ~TransportProtocol() = default;

  virtual std::uint8_t protocolNumber() const = 0;

  // One inbound datagram addressed to this protocol (any destination address), on the
  // strand. The packet may be moved from.
  virtual DeliveryVerdict deliver(NetworkPacket& packet) = 0;

  // An ICMP error about one of this protocol's packets, on the strand.
  virtual void deliverControl(const ControlMessage& message) { (void)message; }

  // The stack has processed every packet of one inbound batch, on the strand: what the
  // protocol held back until the batch's end (one ACK for all the segments a connection
  // got in it) goes now.
  virtual void batchEnded() {}

  // The stack stops: close every endpoint and drop every timer, on the strand. After
  // this, the protocol receives nothing more; its endpoints must stay safe to call.
  virtual void shutdown() {}
};

}  // namespace korvel::netstack
