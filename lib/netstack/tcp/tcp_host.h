#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/netstack/ip/transport_endpoint_id.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/netstack/counters/counters.h"
#include "lib/time/clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace korvel::runtime {
class Runtime;
}

namespace korvel::netstack::tcp {

// A one-shot re-armable timer whose callback runs on the host's strand; a fire from an
// earlier arming never reaches the callback.
class HostTimer {
 public:
  virtual ~HostTimer() = default;
  virtual void resetAt(time::MonoTime at) = 0;
  virtual void stop() = 0;
  virtual bool armed() const = 0;
  virtual time::MonoTime deadline() const = 0;
};

// What TCP needs from the stack below it. Every call but post() and runtime() is made on
// the strand; the strand is where TCP keeps all its state.
class TcpHost {
 public:
  virtual ~TcpHost() = default;

  virtual time::MonoTime now() const = 0;
  virtual std::unique_ptr<HostTimer> makeTimer(std::function<void()> onFire) = 0;
  // Runs fn on the strand later; from any thread. False (fn dropped) once the stack stopped.
  virtual bool post(std::function<void()> fn) = 0;
  // Runs fn on a task of its own, off the strand (a forwarder handler).
  virtual void spawn(std::function<void()> fn) = 0;
  // Sends one segment from id.local to id.remote. The segment is the TCP header (checksum
  // zero) and payload, with PacketBuffer::kHeadroom in front; the host fills the checksum
  // (or, for a segment whose facts leave it open, the pseudo-header's sum for the device).
  // Answers false when the link's queue was full and the segment did not go: the sender
  // then waits for whenWritable() rather than count it lost.
  virtual bool send(const TransportEndpointId& id, PacketBuffer segment) = 0;
  // Runs fn on the strand once the link has room again after send() answered false.
  virtual void whenWritable(std::function<void()> fn) = 0;
  // The MTU of the route towards id.remote.
  virtual std::size_t mtu(const TransportEndpointId& id) const = 0;
  // The largest segment (IP packet bytes) the route towards id.remote takes whole and
  // cuts into slices of the MSS itself (segmentation offload); 0 when it does not, and
  // every segment must fit the MTU. A segment send() gets longer than one MSS then
  // carries its facts (PacketBuffer::offload): TCP segmentation by gsoSize, checksum open.
  virtual std::size_t largestSegment(const TransportEndpointId& id) const {
    (void)id;
    return 0;
  }
  // Whether the strand is processing an inbound batch whose end the transport hears of
  // (TransportProtocol::batchEnded); without batches, false.
  virtual bool inInboundBatch() const { return false; }
  virtual std::uint32_t random32() = 0;
  virtual StackCounters::Tcp& counters() = 0;
  virtual std::shared_ptr<MemoryAccount> openMemoryAccount() = 0;
  // The runtime the connections' deadlines and waits run on.
  virtual runtime::Runtime& runtime() = 0;
};

}  // namespace korvel::netstack::tcp
