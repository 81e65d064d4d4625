#pragma once

#include <cstddef>
#include <vector>

namespace korvel::netstack {

// The reader side of a UDP endpoint (the datagram adapter). Called on the stack's strand.
class DatagramSink {
 public:
  virtual ~DatagramSink() = default;
  // One received datagram's payload; false when it was dropped (receive buffer full,
  // memory limit, reader closed).
  virtual bool pushDatagram(std::vector<std::byte> payload) = 0;
  // The stack closed the endpoint (it stopped): no datagram follows.
  virtual void endpointClosed() = 0;
};

}  // namespace korvel::netstack
