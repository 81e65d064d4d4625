#pragma once

#include "lib/netstack/buffer/packet_buffer.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvel::netstack {

// What a link hands its inbound packets to (the stack). Safe to call from any thread.
class NetworkDispatcher {
 public:
  virtual ~NetworkDispatcher() = default;
  // Queues the batch for processing on the stack's strand and returns at once.
  virtual void deliverInbound(std::vector<PacketBuffer> batch) = 0;
  // Processes the batch on the stack's strand on behalf of the calling task and returns
  // when it has been processed, so that whatever the packets trigger (the UDP new-flow
  // handler) runs as part of the caller's own delivery.
  virtual asio::awaitable<void> deliverInboundAndWait(std::vector<PacketBuffer> batch) = 0;
};

// The lowest layer of the stack: whole IP packets in and out, no link header.
class LinkEndpoint {
 public:
  virtual ~LinkEndpoint() = default;

  // The largest IP packet the link carries.
  virtual std::size_t mtu() const = 0;
  // The largest TCP segment (IP packet bytes) the link takes whole for the device across
  // it to cut into packets of its MTU (segmentation offload, PacketOffload); 0 when it
  // takes none and every packet must fit the MTU.
  virtual std::size_t largestSegment() const { return 0; }
  // Where inbound packets go; held weakly, so the stack may end first.
  virtual void attach(std::weak_ptr<NetworkDispatcher> dispatcher) = 0;
  // One outbound packet, never longer than mtu() unless it is a large segment with its
  // segmentation facts, no longer than largestSegment(). Never waits: false when the
  // packet was dropped (queue full, link closed).
  virtual bool writePacket(PacketBuffer packet) = 0;
  // Outbound packets dropped so far for lack of queue space.
  virtual std::uint64_t drops() const = 0;
  // Calls `onWritable` once, from any thread, when the outbound queue has room again (at
  // once when it has room now), so that a sender whose packet was refused can wait for
  // the link instead of losing its packets. A later request replaces one still waiting;
  // a closed link never calls.
  virtual void notifyWritable(std::function<void()> onWritable) = 0;
  virtual void close() = 0;
};

}  // namespace korvel::netstack
