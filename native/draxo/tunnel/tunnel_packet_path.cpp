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

runtime::Error Tunnel::checkPacket(std::span<const std::byte> packet, const netstack::PacketOffload& offload) {
  if (packet.size() < kMinPacket || packet.size() > kMaxPacket) return packetError("DRAXO invalid packet length");
  const auto version = static_cast<unsigned>(packet[0]) >> 4;
  if (version == 6) {
    if (packet.size() < kMinIpv6Packet) return packetError("DRAXO invalid IPv6 packet");
  } else if (version != 4) {
    return packetError("DRAXO invalid IP version");
  }
  // The device's facts go with the packet: the link takes a large TCP segment whole (or
  // cuts it, without offload) and vouches for an open checksum.
  const bool tcpLarge = offload.gso == netstack::GsoType::tcpV4 || offload.gso == netstack::GsoType::tcpV6;
  if (_linkOffload && tcpLarge && packet.size() > _settings.mtu) {
    _largeInbound.fetch_add(1, std::memory_order_relaxed);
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
    if (checkPacket(packet, offload)) return true;
    // The one copy of an inbound packet: the caller's bytes are not kept.
    packets.push_back(netstack::PacketBuffer::copyOf(packet));
    packets.back().setOffload(offload);
    return true;
  });
  // The link coalesces the batch's TCP segments and hands it to the stack in one go.
  if (!packets.empty()) _link->injectBatch(std::move(packets));
  if (walk != pump::BatchWalk::consumed) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "DRAXO malformed packet batch");
  }
  return {};
}

runtime::Error Tunnel::WritePacketList(std::vector<netstack::PacketBuffer> packets) {
  if (!alive()) return runtime::Error::make(runtime::ErrorKind::closed, "DRAXO disconnected");
  std::lock_guard lock(_batchMutex);
  // Bad packets are dropped in place; the others keep their order.
  std::size_t kept = 0;
  for (auto& packet : packets) {
    noteActivity(packet.size());
    if (checkPacket(packet.bytes(), packet.offload())) continue;
    if (&packets[kept] != &packet) packets[kept] = std::move(packet);
    ++kept;
  }
  packets.resize(kept);
  if (!packets.empty()) _link->injectBatch(std::move(packets));
  return {};
}

asio::awaitable<void> Tunnel::output(std::weak_ptr<Tunnel> weak, std::shared_ptr<netstack::ChannelLink> link,
                                     runtime::CancelToken token, std::size_t limit) {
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
    std::size_t bytes = 0;
    for (const auto& packet : packets) bytes += packet.size();
    auto self = weak.lock();
    if (!self) co_return;
    // The stack's buffers go to the writer as they stand (segments the link merged with
    // their facts): the device takes their bytes from where they lie, with no framing copy.
    std::size_t oversize = 0;
    auto err = self->_writer.SendPacketList(packets, oversize);
    if (oversize != 0) self->_diagnostics.outputOversizeDropped.fetch_add(oversize);
    if (err) {
      self->_diagnostics.packetWriteFailed.fetch_add(1);
      self->setLastError("DRAXO_NATIVE_PACKET_WRITE");
      self->Stop();
      co_return;
    }
    if (bytes != 0) self->noteActivity(bytes);
  }
}

}  // namespace korvel::core::tunnel
