#pragma once

#include "lib/crypto/random_source.h"
#include "lib/netstack/icmp/icmp_hook.h"
#include "lib/netstack/icmp/icmp_messages.h"
#include "lib/netstack/icmp/icmp_rate_limiter.h"
#include "lib/netstack/ip/reassembly_options.h"
#include "lib/netstack/link/link_endpoint.h"
#include "lib/netstack/memory/memory_pool.h"
#include "lib/netstack/counters/counters.h"
#include "lib/netstack/transport/outbound_transport.h"
#include "lib/netstack/transport/transport_protocol.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace korvel::netstack {

namespace detail {
class NetworkLayer;
}

// A userspace TCP/IP stack with one interface on one link endpoint. It accepts traffic to
// ANY destination address and answers from that address: whatever the application
// addresses, the stack plays that host. Transports (UDP, TCP) plug in as
// TransportProtocol objects made by factories at creation.
//
// Threads: one strand per stack. Every packet, timer and protocol callback runs on it;
// injected packets are posted to it. Members marked "any thread" may be called from
// anywhere; the others belong to the strand.
//
// Lifetime: shared (std::shared_ptr). stop() waits for nothing: it posts the shutdown of
// every transport (which closes their endpoints) and from then on the stack drops every
// packet. Endpoints and adapters stay safe to call after it (they answer closed errors).
// The stack must not outlive its runtime.
class Stack final : public NetworkDispatcher, public std::enable_shared_from_this<Stack> {
 public:
  using Executor = asio::strand<asio::any_io_executor>;
  using TransportFactory = std::function<std::shared_ptr<TransportProtocol>(Stack&)>;
  // Bytes of inbound packets that may wait for the strand at once, each packet counted
  // with kInboundPacketOverhead more: beyond it the link's packets are dropped and counted
  // (ip.inboundQueueDrops), as a full receive ring would drop them.
  static constexpr std::size_t kMaxQueuedInbound = 8 << 20;
  static constexpr std::size_t kInboundPacketOverhead = 64;

  struct Options {
    std::shared_ptr<LinkEndpoint> link;         // required
    std::vector<TransportFactory> transports;   // e.g. {UdpProtocol::factory()}
    ReassemblyOptions reassembly;
    IcmpRateLimit icmpRate;
    IcmpHook icmpHook;
    MemoryLimits memory;                        // none by default
    // Where ISNs, IPv6 fragment identifications and the like come from; default: the
    // OS CSPRNG. Must outlive the stack.
    crypto::RandomSource* random = nullptr;
    // When set, an inbound packet longer than the link MTU is dropped and answered with
    // an ICMP fragmentation needed (IPv4 with DF) or packet too big (IPv6) carrying the
    // MTU, as a router in front of a smaller link would. Off: such packets are accepted.
    bool enforceInboundMtu = false;
    // Inbound bytes that may wait for the strand at once (see kMaxQueuedInbound).
    std::size_t maxQueuedInbound = kMaxQueuedInbound;
  };

  // Builds the stack, makes its transports and attaches it to the link.
  static std::shared_ptr<Stack> create(runtime::Runtime& runtime, Options options);
  ~Stack() override;

  // Any thread.
  runtime::Runtime& runtime() const { return _runtime; }
  time::MonoTime now() const { return _runtime.now(); }
  const Executor& strand() const { return _strand; }
  bool onStrand() const { return _strand.running_in_this_thread(); }
  // Runs fn on the strand, later (never inline).
  void post(std::function<void()> fn);
  // Runs fn on the strand: inline when already on it, else posted.
  void dispatch(std::function<void()> fn);

  StackCounters& counters() { return _counters; }
  const StackCounters& counters() const { return _counters; }
  MemoryPool& memory() { return _memory; }
  // Outbound packets the link dropped because its queue was full.
  std::uint64_t linkDrops() const { return _link->drops(); }
  LinkEndpoint& link() const { return *_link; }
  // A value from the random source, drawn kRandomPoolBytes at a time (one system call
  // serves many connections' sequence numbers and timestamp offsets). On the stack's strand.
  std::uint32_t random32();

  // Transports, by protocol number (nullptr when the stack has none).
  TransportProtocol* transport(std::uint8_t protocol) const { return _transports[protocol].get(); }
  template <class T>
  std::shared_ptr<T> transportAs(std::uint8_t protocol) const {
    return std::dynamic_pointer_cast<T>(_transports[protocol]);
  }

  // The route to every destination is the one interface: its MTU for any address.
  std::size_t mtu() const { return _link->mtu(); }
  std::size_t routeMtu(const IpAddress& destination) const {
    (void)destination;
    return mtu();
  }
  // The largest TCP segment the link takes whole for its device to cut (0: none).
  std::size_t largestSegment() const { return _link->largestSegment(); }
  // The largest transport segment that goes out in one unfragmented packet.
  std::size_t maxUnfragmentedTransport(IpVersion version) const;
  // The largest transport datagram the IP layer takes at all (it fragments): 65515 bytes
  // for IPv4 (65535 less the header), 65535 for IPv6 (the payload length field).
  static std::size_t maxTransport(IpVersion version);

  // Sends one transport segment: builds the IP header, fragments it to the MTU when it is
  // longer (unless dontFragment; a large segment with segmentation facts goes whole) and
  // queues the packets on the link. Strand only. Errors:
  // invalid argument (mixed or multicast source, too long), closed (stopped); a packet the
  // link dropped for a full queue is no error (counted in linkDrops()).
  runtime::Error sendTransport(OutboundTransport packet);
  // The same, also telling whether the link's queue was full, so that the packet (or one
  // of its fragments) did not go: a sender that can wait asks whenLinkWritable().
  struct SendOutcome {
    runtime::Error error;
    bool linkFull = false;
  };
  SendOutcome sendTransportOrRefuse(OutboundTransport packet);
  // Runs fn on the strand once the link's queue has room again; waiters run in the order
  // they asked. Strand only; dropped when the stack stops.
  void whenLinkWritable(std::function<void()> fn);

  // Replaces the ICMP hook; any thread (applied on the strand).
  void setIcmpHook(IcmpHook hook);

  // Inbound (NetworkDispatcher); any thread.
  void deliverInbound(std::vector<PacketBuffer> batch) override;
  asio::awaitable<void> deliverInboundAndWait(std::vector<PacketBuffer> batch) override;
  // Processes one whole IP packet now. Strand only.
  void processInbound(PacketBuffer packet);
  // Whether the strand is inside an inbound batch (deliverInbound, deliverInboundAndWait):
  // a transport may then hold an answer back until its batchEnded(). Strand only.
  bool inInboundBatch() const { return _inBatch; }

  // Any thread; idempotent.
  void stop();
  bool stopped() const { return _stopped.load(std::memory_order_acquire); }

  // Sends an ICMP error about `offending` (a packet as received), unless the rules forbid
  // one (errors about errors, non-first fragments, multicast or broadcast, unspecified
  // source) or the rate limit is reached. Strand only.
  void sendIcmpError(const NetworkPacket& offending, IcmpErrorKind kind, std::uint32_t mtu = 0);

 private:
  Stack(runtime::Runtime& runtime, Options options);
  void shutdownOnStrand();
  void dispatchNetworkPacket(NetworkPacket packet);
  void handleIcmp(NetworkPacket& packet);
  static asio::awaitable<void> processBatch(std::shared_ptr<Stack> self, std::vector<PacketBuffer> batch,
                                           std::size_t cost);
  // Processes the packets of one inbound batch, then tells every transport the batch ended.
  void processInboundBatch(std::vector<PacketBuffer>& batch);
  static std::size_t inboundCost(const std::vector<PacketBuffer>& batch);
  // Keeps what of a batch fits below the inbound bound, and its cost; false when nothing does.
  bool admitInbound(std::vector<PacketBuffer>& batch, std::size_t& cost);
  void askLinkForRoom();
  void resumeLinkWaiters();

  runtime::Runtime& _runtime;
  Executor _strand;
  std::shared_ptr<LinkEndpoint> _link;
  crypto::RandomSource* _random;
  static constexpr std::size_t kRandomPoolBytes = 256;
  std::array<std::uint8_t, kRandomPoolBytes> _randomPool{};
  std::size_t _randomUsed = kRandomPoolBytes;  // bytes of the pool already handed out
  bool _enforceInboundMtu;
  StackCounters _counters;
  MemoryPool _memory;
  IcmpHook _icmpHook;
  IcmpRateLimiter _icmpLimiter;
  std::unique_ptr<detail::NetworkLayer> _network;
  std::array<std::shared_ptr<TransportProtocol>, 256> _transports;
  std::atomic<bool> _stopped{false};
  bool _shutDown = false;
  bool _inBatch = false;  // strand: processInboundBatch runs
  // What inbound batches posted to the strand and not yet processed cost.
  std::atomic<std::size_t> _queuedInbound{0};
  std::size_t _maxQueuedInbound;
  // Senders waiting for room on the link, in turn (strand).
  std::deque<std::function<void()>> _linkWaiters;
  bool _linkAsked = false;        // the link will tell when it has room
  bool _resumingWaiters = false;
  bool _linkRefused = false;      // a packet found the link full since the waiters' turn began
};

}  // namespace korvel::netstack
