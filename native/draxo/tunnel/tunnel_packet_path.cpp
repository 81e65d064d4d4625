// The tunnel's two packet paths: batches from the adapter into the stack, and the output
// task that frames what the stack emits into batches for the adapter.
#include "native/draxo/tunnel/tunnel.h"

#include "lib/netstack/link/channel_link.h"
#include "native/draxo/pump/packet_batch.h"

namespace korvel::core::tunnel {

namespace {

constexpr std::size_t kMinPacket = 20;
constexpr std::size_t kMinIpv6Packet = 40;
constexpr std::size_t kMaxPacket = 65535;

runtime::Error packetError(const char* text) { return runtime::Error::make(runtime::ErrorKind::invalidArgument, text); }

}  // namespace

runtime::Error Tunnel::writePacket(std::span<const std::byte> packet, const netstack::PacketOffload& offload,
                                   std::vector<netstack::PacketBuffer>& out) {
  if (!alive()) return runtime::Error::make(runtime::ErrorKind::closed, "DRAXO disconnected");
  if (packet.size() < kMinPacket || packet.size() > kMaxPacket) return packetError("DRAXO invalid packet length");
  const auto version = static_cast<unsigned>(packet[0]) >> 4;
  if (version == 6) {
    if (packet.size() < kMinIpv6Packet) return packetError("DRAXO invalid IPv6 packet");
  } else if (version != 4) {
    return packetError("DRAXO invalid IP version");
  }
  // The one copy of an inbound packet: the caller's bytes are not kept.
  // The device's facts go with it: the link takes a large TCP segment whole (or cuts it,
  // without offload) and vouches for an open checksum.
  out.push_back(netstack::PacketBuffer::copyOf(packet));
  if (!offload.plain()) {
    out.back().setOffload(offload);
    const bool tcpLarge = offload.gso == netstack::GsoType::tcpV4 || offload.gso == netstack::GsoType::tcpV6;
    if (_linkOffload && tcpLarge && packet.size() > _settings.mtu) {
      _largeInbound.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return {};
}

runtime::Error Tunnel::WritePacketBatch(std::span<const std::byte> batch) {
  if (!alive()) return runtime::Error::make(runtime::ErrorKind::closed, "DRAXO disconnected");
  std::lock_guard lock(_batchMutex);
  std::vector<netstack::PacketBuffer> packets;
  const auto walk = pump::ForEachRecord(batch, [&](std::span<const std::byte> packet,
                                                   const netstack::PacketOffload& offload) {
    // A bad packet is dropped; the rest of the batch still goes in.
    noteActivity(packet.size());
    (void)writePacket(packet, offload, packets);
    return true;
  });
  // The link coalesces the batch's TCP segments and hands it to the stack in one go.
  if (!packets.empty()) _link->injectBatch(std::move(packets));
  if (walk != pump::BatchWalk::consumed) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "DRAXO malformed packet batch");
  }
  return {};
}

asio::awaitable<void> Tunnel::output(std::weak_ptr<Tunnel> weak, std::shared_ptr<netstack::ChannelLink> link,
                                     runtime::CancelToken token, std::size_t limit, std::size_t batchBytes) {
  std::vector<std::byte> batch;
  batch.reserve(batchBytes);
  std::vector<netstack::PacketBuffer> packets;
  packets.reserve(limit);
  for (;;) {
    auto reading = link->readOutbound(token);
    auto first = co_await std::move(reading);
    if (!first) co_return;
    packets.clear();
    packets.push_back(std::move(*first));
    // Whatever is queued already joins the batch; the task never waits to fill one.
    link->drain(packets, limit - 1);
    batch.clear();
    std::uint64_t oversize = 0;
    for (auto& packet : packets) {
      // Segments the link merged carry their facts to the adapter.
      if (!pump::AppendRecord(batch, packet.bytes(), packet.offload())) ++oversize;
    }
    packets.clear();
    auto self = weak.lock();
    if (!self) co_return;
    if (oversize != 0) self->_diagnostics.outputOversizeDropped.fetch_add(oversize);
    if (batch.empty()) continue;
    if (auto err = self->_writer.WritePackets(batch)) {
      self->_diagnostics.packetWriteFailed.fetch_add(1);
      self->setLastError("DRAXO_NATIVE_PACKET_WRITE");
      self->Stop();
      co_return;
    }
    self->noteActivity(batch.size());
  }
}

}  // namespace korvel::core::tunnel
