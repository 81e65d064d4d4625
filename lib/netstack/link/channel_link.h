#pragma once

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/link/link_endpoint.h"
#include "lib/runtime/cancel_token.h"
#include "lib/runtime/chan.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvel::netstack {

// An in-memory link: the owner injects the packets that the applications sent (inbound)
// and takes the packets the stack emits (outbound) from a bounded queue.
//  - Outbound: a queue of `queueDepth` packets (4096 by default). The stack never waits
//    on it: a packet that finds it full is refused and counted (drops()); a sender that
//    asked notifyWritable() hears once the reader has taken the queue down to half.
//  - readOutbound() waits for the next packet; drain() takes what is queued without
//    waiting, so a reader can fill a batch without ever holding packets back.
//  - close() refuses further packets and discards those still queued; a waiting reader
//    gets the closed error.
//  - Inbound batches are coalesced first (TCP segments of one flow that follow each other
//    in the batch become one segment, see segment_coalescer.h), then handed to the stack.
//    The coalescer's checksum verdicts travel with the packets (TransportChecksum); a
//    verdict the injecting caller set is cleared, so the transport sums such a packet.
//  - Offload facts (PacketOffload) of injected packets are what the device across the
//    link did: large segments and open checksums. With `offload` on (the other side is
//    such a device), a TCP large segment is taken whole, however much longer than the
//    MTU, and an open TCP checksum is marked partial (never verified as whole); a UDP
//    large segment is cut into its datagrams and other open checksums are completed.
//    With `offload` off, every packet with facts is cut and completed (segment_offload.h)
//    before the stack sees it.
//  - With `offload` on, the stack may write large TCP segments that carry their facts
//    (largestSegment()), and drain() also merges the TCP segments of one flow that follow
//    each other in `out` into large segments carrying their facts (gsoSize = the
//    segments' payload, checksum open; see planLargeSegments), so the device sends one
//    write where the stack sent many segments.
// Thread-safe.
class ChannelLink final : public LinkEndpoint {
 public:
  struct Options {
    std::size_t queueDepth = 4096;
    std::size_t mtu = 1500;
    bool coalesce = true;
    // The other side offloads segmentation and checksums (see above).
    bool offload = false;
    // With `offload` on: the largest segment (IP packet bytes) the stack may hand the link
    // whole, and the largest drain() merges.
    std::size_t largestSegment = kMaxIpPacket;
  };

  explicit ChannelLink(Options options);
  ChannelLink() : ChannelLink(Options{}) {}

  // LinkEndpoint.
  std::size_t mtu() const override { return _options.mtu; }
  std::size_t largestSegment() const override { return _options.offload ? _options.largestSegment : 0; }
  void attach(std::weak_ptr<NetworkDispatcher> dispatcher) override;
  bool writePacket(PacketBuffer packet) override;
  std::uint64_t drops() const override { return _drops.load(std::memory_order_relaxed); }
  void notifyWritable(std::function<void()> onWritable) override;
  void close() override;

  // Inbound. One packet, or a batch (coalesced); both return at once and the stack
  // processes them on its strand. Packets are dropped when the link is closed or no stack
  // is attached.
  void injectInbound(PacketBuffer packet);
  void injectBatch(std::vector<PacketBuffer> batch);
  // The same, returning once the stack has processed the batch (see NetworkDispatcher).
  asio::awaitable<void> deliverBatch(std::vector<PacketBuffer> batch);

  // Outbound. The next packet, waiting for one; the closed error once the link is closed,
  // or the token's error.
  asio::awaitable<runtime::Result<PacketBuffer>> readOutbound(runtime::CancelToken token = {});
  // A queued packet without waiting.
  std::optional<PacketBuffer> tryReadOutbound();
  // Appends up to `max` queued packets to `out` without waiting; answers how many were
  // taken (with offload on, `out` may then hold fewer packets: see above).
  std::size_t drain(std::vector<PacketBuffer>& out, std::size_t max);
  std::size_t queued() const { return _queue.size(); }
  bool closed() const { return _closed.load(std::memory_order_acquire); }

  // Inbound packets that coalescing merged into an earlier one.
  std::uint64_t coalescedSegments() const { return _coalesced.load(std::memory_order_relaxed); }
  // Outbound segments that went inside an earlier one rather than as packets of their own
  // (offload on): those drain() merged, and all but the first slice of each large segment
  // the stack wrote. What the device's writes were spared.
  std::uint64_t mergedOutbound() const { return _mergedOutbound.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<NetworkDispatcher> dispatcher() const;
  std::vector<PacketBuffer> prepare(std::vector<PacketBuffer> batch);
  // Applies the injected packets' offload facts (see above).
  std::vector<PacketBuffer> takeOffloads(std::vector<PacketBuffer> batch) const;
  // After the reader took packets: tells a waiting sender when the queue is down to half.
  void afterRead();

  Options _options;
  runtime::Chan<PacketBuffer> _queue;
  mutable std::mutex _mutex;
  std::weak_ptr<NetworkDispatcher> _dispatcher;
  std::function<void()> _onWritable;  // under _mutex
  std::atomic<bool> _writableWanted{false};
  std::atomic<bool> _closed{false};
  std::atomic<std::uint64_t> _drops{0};
  std::atomic<std::uint64_t> _coalesced{0};
  std::atomic<std::uint64_t> _mergedOutbound{0};
};

}  // namespace korvel::netstack
