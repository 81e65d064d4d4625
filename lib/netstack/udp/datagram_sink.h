#pragma once

#include <cstddef>
#include <deque>
#include <optional>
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
  // For a stack about to stop while another takes its traffic over: while nothing has been
  // sent back to the application, the datagrams of the flow (those the reader read, then
  // those waiting for it), taken from it, and the reader is closed; none, and the reader
  // left alone, once the flow answered (or read more than its receive buffer holds).
  virtual std::optional<std::deque<std::vector<std::byte>>> takeUnanswered() = 0;
};

}  // namespace korvel::netstack
