#include "lib/netstack/stack/stack.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/ipv4/ipv4_header.h"
#include "lib/netstack/ipv6/ipv6_header.h"
#include "lib/netstack/stack/network_layer.h"
#include "lib/runtime/conn_errors.h"

#include <asio/co_spawn.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <stdexcept>

namespace korvel::netstack {

Stack::Stack(runtime::Runtime& runtime, Options options)
    : _runtime(runtime),
      _strand(asio::make_strand(runtime.executor())),
      _link(std::move(options.link)),
      _random(options.random ? options.random : &crypto::defaultRandomSource()),
      _enforceInboundMtu(options.enforceInboundMtu),
      _memory(options.memory),
      _icmpHook(std::move(options.icmpHook)),
      _icmpLimiter(options.icmpRate),
      _maxQueuedInbound(options.maxQueuedInbound) {}

Stack::~Stack() = default;

std::shared_ptr<Stack> Stack::create(runtime::Runtime& runtime, Options options) {
  if (!options.link) throw std::invalid_argument("a stack needs a link endpoint");
  auto transports = std::move(options.transports);
  const ReassemblyOptions reassembly = options.reassembly;
  std::shared_ptr<Stack> stack(new Stack(runtime, std::move(options)));
  stack->_network = std::make_unique<detail::NetworkLayer>(*stack, reassembly, stack->_counters, stack->random32());
  for (auto& factory : transports) {
    auto transport = factory(*stack);
    if (!transport) continue;
    stack->_transports[transport->protocolNumber()] = std::move(transport);
  }
  stack->_link->attach(stack);
  return stack;
}

void Stack::post(std::function<void()> fn) { asio::post(_strand, std::move(fn)); }

void Stack::dispatch(std::function<void()> fn) {
  if (onStrand()) {
    fn();
  } else {
    asio::post(_strand, std::move(fn));
  }
}

std::uint32_t Stack::random32() {
  if (_randomUsed + 4 > _randomPool.size()) {
    _random->fill(_randomPool);
    _randomUsed = 0;
  }
  const std::uint8_t* bytes = _randomPool.data() + _randomUsed;
  _randomUsed += 4;
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

std::size_t Stack::maxUnfragmentedTransport(IpVersion version) const {
  const std::size_t header = version == IpVersion::v4 ? kIpv4MinHeader : kIpv6Header;
  return mtu() > header ? mtu() - header : 0;
}

std::size_t Stack::maxTransport(IpVersion version) {
  return version == IpVersion::v4 ? kMaxIpPacket - kIpv4MinHeader : kMaxIpPacket;
}

void Stack::setIcmpHook(IcmpHook hook) {
  auto self = shared_from_this();
  dispatch([self, hook = std::move(hook)]() mutable { self->_icmpHook = std::move(hook); });
}

std::size_t Stack::inboundCost(const std::vector<PacketBuffer>& batch) {
  std::size_t cost = 0;
  for (const auto& packet : batch) cost += packet.size() + kInboundPacketOverhead;
  return cost;
}

bool Stack::admitInbound(std::vector<PacketBuffer>& batch, std::size_t& cost) {
  cost = inboundCost(batch);
  const std::size_t queued = _queuedInbound.fetch_add(cost);
  if (queued + cost <= _maxQueuedInbound) return true;
  // Past the bound: the packets that do not fit go, as a full receive ring drops them.
  std::size_t kept = 0;
  std::size_t keptCost = 0;
  while (kept < batch.size() && queued + keptCost + batch[kept].size() + kInboundPacketOverhead <= _maxQueuedInbound) {
    keptCost += batch[kept].size() + kInboundPacketOverhead;
    ++kept;
  }
  _queuedInbound.fetch_sub(cost - keptCost);
  _counters.ip.inboundQueueDrops.add(batch.size() - kept);
  batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(kept), batch.end());
  cost = keptCost;
  return !batch.empty();
}

void Stack::deliverInbound(std::vector<PacketBuffer> batch) {
  std::size_t cost = 0;
  if (stopped() || batch.empty() || !admitInbound(batch, cost)) return;
  asio::post(_strand, [self = shared_from_this(), batch = std::move(batch), cost]() mutable {
    self->processInboundBatch(batch);
    self->_queuedInbound.fetch_sub(cost);
  });
}

void Stack::processInboundBatch(std::vector<PacketBuffer>& batch) {
  _inBatch = true;
  for (auto& packet : batch) processInbound(std::move(packet));
  _inBatch = false;
  for (const auto& transport : _transports) {
    if (transport) transport->batchEnded();
  }
}

asio::awaitable<void> Stack::processBatch(std::shared_ptr<Stack> self, std::vector<PacketBuffer> batch, std::size_t cost) {
  self->processInboundBatch(batch);
  self->_queuedInbound.fetch_sub(cost);
  co_return;
}

asio::awaitable<void> Stack::deliverInboundAndWait(std::vector<PacketBuffer> batch) {
  std::size_t cost = 0;
  if (stopped() || batch.empty() || !admitInbound(batch, cost)) co_return;
  co_await asio::co_spawn(_strand, processBatch(shared_from_this(), std::move(batch), cost), asio::use_awaitable);
}

void Stack::processInbound(PacketBuffer packet) {
  if (_shutDown) return;
  _counters.ip.packetsReceived.add();
  if (packet.empty()) {
    _counters.ip.malformed.add();
    return;
  }
  const std::uint8_t version = packet.view().u8(0) >> 4;
  if (version != 4 && version != 6) {
    _counters.ip.malformed.add();
    return;
  }
  if (_enforceInboundMtu && packet.size() > mtu()) {
    // Answer as a router in front of the smaller link: IPv6 and IPv4 with DF cannot pass.
    NetworkPacket offending;
    bool refuse = false;
    if (version == 4) {
      if (auto header = parseIpv4Header(packet.view()); header && header->dontFragment) {
        offending.source = header->source;
        offending.destination = header->destination;
        offending.protocol = header->protocol;
        offending.networkHeaderLength = header->headerLength;
        refuse = true;
      }
    } else if (auto header = parseIpv6Header(packet.view())) {
      offending.source = header->source;
      offending.destination = header->destination;
      offending.protocol = header->nextHeader;
      offending.networkHeaderLength = kIpv6Header;
      refuse = true;
    }
    if (refuse) {
      offending.data = std::move(packet);
      sendIcmpError(offending, IcmpErrorKind::fragmentationNeeded, static_cast<std::uint32_t>(mtu()));
      return;
    }
  }
  const auto now = _runtime.now();
  auto network = version == 4 ? _network->ipv4.receive(std::move(packet), now)
                              : _network->ipv6.receive(std::move(packet), now);
  _network->afterReceive();
  if (network) dispatchNetworkPacket(std::move(*network));
}

void Stack::dispatchNetworkPacket(NetworkPacket packet) {
  const std::uint8_t icmp = packet.source.isV4() ? kProtocolIcmpV4 : kProtocolIcmpV6;
  if (packet.protocol == icmp) {
    handleIcmp(packet);
    return;
  }
  TransportProtocol* transport = _transports[packet.protocol].get();
  if (!transport) {
    _counters.ip.unknownProtocol.add();
    sendIcmpError(packet, IcmpErrorKind::protocolUnreachable);
    return;
  }
  _counters.ip.packetsDelivered.add();
  switch (transport->deliver(packet)) {
    case DeliveryVerdict::delivered:
    case DeliveryVerdict::malformed:
      break;
    case DeliveryVerdict::portUnreachable:
      sendIcmpError(packet, IcmpErrorKind::portUnreachable);
      break;
  }
}

void Stack::handleIcmp(NetworkPacket& packet) {
  _counters.icmp.received.add();
  // The hook sees the packet as it came, before the checksum check: an echo request it
  // relays is judged by whoever answers it, not dropped here.
  if (_icmpHook && _icmpHook(packet)) {
    _counters.icmp.hookConsumed.add();
    return;
  }
  if (!icmpChecksumValid(packet)) {
    _counters.ip.malformed.add();
    return;
  }
  if (isEchoRequest(packet)) {
    // Never answered here: the stack impersonates every address and would otherwise
    // report any host as reachable.
    _counters.icmp.echoRequestsIgnored.add();
    return;
  }
  auto control = parseIcmpError(packet);
  if (!control) return;
  if (TransportProtocol* transport = _transports[control->protocol].get()) {
    _counters.icmp.errorsReceived.add();
    transport->deliverControl(*control);
  }
}

void Stack::sendIcmpError(const NetworkPacket& offending, IcmpErrorKind kind, std::uint32_t mtu) {
  if (_shutDown) return;
  auto error = buildIcmpError(offending, kind, mtu);
  if (!error) return;
  if (!_icmpLimiter.allow(_runtime.now())) {
    _counters.icmp.errorsRateLimited.add();
    return;
  }
  if (!sendTransport(std::move(*error))) _counters.icmp.errorsSent.add();
}

runtime::Error Stack::sendTransport(OutboundTransport packet) { return sendTransportOrRefuse(std::move(packet)).error; }

Stack::SendOutcome Stack::sendTransportOrRefuse(OutboundTransport packet) {
  if (_shutDown) return {runtime::closedError()};
  if (packet.source.version() != packet.destination.version() || packet.source.isMulticastOrBroadcast() ||
      packet.source.isUnspecified()) {
    _counters.ip.sendErrors.add();
    return {runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid source address")};
  }
  auto packets = packet.source.isV4() ? _network->ipv4.send(std::move(packet), mtu(), _network->nextIpv4Id())
                                      : _network->ipv6.send(std::move(packet), mtu(), _network->nextIpv6Id());
  if (!packets) {
    _counters.ip.sendErrors.add();
    return {packets.error()};
  }
  _counters.ip.packetsSent.add();
  if (packets->size() > 1) _counters.ip.fragmentsSent.add(packets->size());
  SendOutcome outcome;
  for (auto& out : *packets) {
    if (!_link->writePacket(std::move(out))) outcome.linkFull = true;
  }
  if (outcome.linkFull) _linkRefused = true;
  return outcome;
}

void Stack::whenLinkWritable(std::function<void()> fn) {
  if (_shutDown) return;
  _linkWaiters.push_back(std::move(fn));
  if (!_resumingWaiters) askLinkForRoom();
}

void Stack::askLinkForRoom() {
  if (_linkAsked) return;
  _linkAsked = true;
  std::weak_ptr<Stack> weak = weak_from_this();
  _link->notifyWritable([weak] {
    if (auto self = weak.lock()) self->post([self] { self->resumeLinkWaiters(); });
  });
}

void Stack::resumeLinkWaiters() {
  _linkAsked = false;
  if (_shutDown) return;
  // In turn, until the link is full again: a waiter that fills it asks anew and queues
  // behind the others, who keep their places for the next round.
  _resumingWaiters = true;
  _linkRefused = false;
  for (std::size_t n = _linkWaiters.size(); n > 0 && !_linkWaiters.empty() && !_linkRefused; --n) {
    auto fn = std::move(_linkWaiters.front());
    _linkWaiters.pop_front();
    fn();
  }
  _resumingWaiters = false;
  if (!_linkWaiters.empty()) askLinkForRoom();
}

void Stack::stop() {
  if (_stopped.exchange(true, std::memory_order_acq_rel)) return;
  auto self = shared_from_this();
  dispatch([self] { self->shutdownOnStrand(); });
}

void Stack::shutdownOnStrand() {
  if (_shutDown) return;
  _shutDown = true;
  _linkWaiters.clear();
  _network->clear();
  for (auto& transport : _transports) {
    if (transport) transport->shutdown();
  }
}

}  // namespace korvel::netstack
