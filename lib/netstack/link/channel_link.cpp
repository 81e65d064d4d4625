#include "lib/netstack/link/channel_link.h"

#include "lib/netstack/ip/protocol_numbers.h"
#include "lib/netstack/link/segment_coalescer.h"
#include "lib/netstack/link/segment_offload.h"

namespace korvel::netstack {

namespace {

// The packets a large TCP segment becomes once cut (1 for any other packet).
std::size_t slicesOf(const PacketBuffer& packet) {
  const PacketOffload& facts = packet.offload();
  if ((facts.gso != GsoType::tcpV4 && facts.gso != GsoType::tcpV6) || facts.gsoSize == 0) return 1;
  // The headers are the packet's own bytes; its payload may be shared.
  const ByteView view(packet.head());
  if (!view.has(facts.checksumStart + 12, 1)) return 1;
  const std::size_t tcpHeader = static_cast<std::size_t>(view.u8(facts.checksumStart + 12) >> 4) * 4;
  const std::size_t headers = facts.checksumStart + tcpHeader;
  if (headers >= packet.size()) return 1;
  return (packet.size() - headers + facts.gsoSize - 1) / facts.gsoSize;
}

}  // namespace

ChannelLink::ChannelLink(Options options) : _options(options), _queue(options.queueDepth) {}

void ChannelLink::attach(std::weak_ptr<NetworkDispatcher> dispatcher) {
  std::lock_guard lock(_mutex);
  _dispatcher = std::move(dispatcher);
}

std::shared_ptr<NetworkDispatcher> ChannelLink::dispatcher() const {
  std::lock_guard lock(_mutex);
  return _dispatcher.lock();
}

bool ChannelLink::writePacket(PacketBuffer packet) {
  if (closed()) return false;
  const std::size_t slices = slicesOf(packet);
  switch (_queue.trySend(std::move(packet))) {
    case runtime::SendStatus::sent:
      if (slices > 1) _mergedOutbound.fetch_add(slices - 1, std::memory_order_relaxed);
      return true;
    case runtime::SendStatus::full:
      _drops.fetch_add(1, std::memory_order_relaxed);
      return false;
    case runtime::SendStatus::closed:
      return false;
  }
  return false;
}

void ChannelLink::notifyWritable(std::function<void()> onWritable) {
  {
    std::lock_guard lock(_mutex);
    if (closed()) return;
    _onWritable = std::move(onWritable);
    _writableWanted.store(true);
  }
  // The reader may have emptied the queue before the request was in place.
  afterRead();
}

void ChannelLink::afterRead() {
  if (!_writableWanted.load()) return;
  if (_queue.size() > _options.queueDepth / 2) return;
  std::function<void()> fn;
  {
    std::lock_guard lock(_mutex);
    if (!_onWritable || closed()) return;
    fn = std::move(_onWritable);
    _onWritable = nullptr;
    _writableWanted.store(false);
  }
  fn();
}

void ChannelLink::close() {
  if (_closed.exchange(true, std::memory_order_acq_rel)) return;
  {
    std::lock_guard lock(_mutex);
    _onWritable = nullptr;
    _writableWanted.store(false);
  }
  _queue.close();
  // What is still queued is discarded, not delivered to a later reader.
  while (_queue.tryRecv()) {
  }
}

std::vector<PacketBuffer> ChannelLink::takeOffloads(std::vector<PacketBuffer> batch) const {
  bool anyFacts = false;
  for (auto& packet : batch) {
    // Only this link's own offload vouches for a checksum, never whoever injected the packet.
    packet.setTransportChecksum(TransportChecksum::unchecked);
    anyFacts = anyFacts || !packet.offload().plain();
  }
  if (!anyFacts) return batch;
  std::vector<PacketBuffer> out;
  out.reserve(batch.size());
  for (auto& packet : batch) {
    const PacketOffload facts = packet.offload();
    if (facts.plain()) {
      out.push_back(std::move(packet));
      continue;
    }
    const auto at = locateTransport(packet.bytes());
    const bool tcp = at && at->protocol == kProtocolTcp && facts.gso != GsoType::udp &&
                     (!facts.needsChecksum || (facts.checksumStart == at->offset && facts.checksumOffset == 16));
    if (_options.offload && tcp) {
      // One segment, whatever its length; an open checksum is the device's to vouch for.
      packet.setOffload({});
      if (facts.needsChecksum) packet.setTransportChecksum(TransportChecksum::partial);
      out.push_back(std::move(packet));
      continue;
    }
    // Facts that do not fit the packet drop it, as a device would.
    (void)segmentLarge(packet.bytes(), facts, out);
  }
  return out;
}

std::vector<PacketBuffer> ChannelLink::prepare(std::vector<PacketBuffer> batch) {
  batch = takeOffloads(std::move(batch));
  if (!_options.coalesce) return batch;
  std::size_t merged = 0;
  auto out = coalesceSegments(std::move(batch), merged);
  if (merged) _coalesced.fetch_add(merged, std::memory_order_relaxed);
  return out;
}

void ChannelLink::injectInbound(PacketBuffer packet) {
  if (closed()) return;
  if (auto target = dispatcher()) {
    std::vector<PacketBuffer> batch;
    batch.push_back(std::move(packet));
    target->deliverInbound(prepare(std::move(batch)));
  }
}

void ChannelLink::injectBatch(std::vector<PacketBuffer> batch) {
  if (closed() || batch.empty()) return;
  if (auto target = dispatcher()) target->deliverInbound(prepare(std::move(batch)));
}

asio::awaitable<void> ChannelLink::deliverBatch(std::vector<PacketBuffer> batch) {
  if (closed() || batch.empty()) co_return;
  auto target = dispatcher();
  if (!target) co_return;
  co_await target->deliverInboundAndWait(prepare(std::move(batch)));
}

asio::awaitable<runtime::Result<PacketBuffer>> ChannelLink::readOutbound(runtime::CancelToken token) {
  auto result = co_await _queue.recv(std::move(token));
  if (!result && is(result.error(), runtime::ErrorKind::closed)) {
    co_return runtime::Error::make(runtime::ErrorKind::closed, "link endpoint closed");
  }
  if (result) afterRead();
  co_return result;
}

std::optional<PacketBuffer> ChannelLink::tryReadOutbound() {
  if (closed()) return std::nullopt;
  auto packet = _queue.tryRecv();
  if (packet) afterRead();
  return packet;
}

std::size_t ChannelLink::drain(std::vector<PacketBuffer>& out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max && !closed()) {
    auto packet = _queue.tryRecv();
    if (!packet) break;
    out.push_back(std::move(*packet));
    ++taken;
  }
  if (taken > 0) afterRead();
  if (_options.offload && taken > 0) {
    if (const std::size_t merged = mergeLargeSegments(out, _options.largestSegment)) {
      _mergedOutbound.fetch_add(merged, std::memory_order_relaxed);
    }
  }
  return taken;
}

}  // namespace korvel::netstack
