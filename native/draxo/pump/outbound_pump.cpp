#include "native/draxo/pump/outbound_pump.h"

#include "lib/netstack/link/segment_offload.h"
#include "native/draxo/pump/packet_batch.h"
#include "platform/wintun/failure.h"

#include <array>
#include <vector>

namespace korvel::core::pump {

const runtime::Error& NoCurrentTunnel() {
  static const runtime::Error* const sentinel =
      new runtime::Error(runtime::Error::make(runtime::ErrorKind::closed, "draxo: no current tunnel"));
  return *sentinel;
}

void pumpOutbound(platform::wintun::Session& ring, platform::wintun::WaitHandle stopEvent,
                  const runtime::CancelToken& stop, const PacketSink& sink, const ErrorRecorder& recordError,
                  std::chrono::milliseconds wait) {
  const auto record = [&](runtime::Error err) {
    if (recordError) recordError(std::move(err));
  };
  std::vector<netstack::PacketBuffer> batch;
  batch.reserve(outboundBatch);
  std::size_t batchBytes = 0;
  std::vector<netstack::PacketBuffer> pieces;
  // Large segments and open checksums go to the tunnel with their facts: its link takes a
  // large TCP segment whole and leaves the open checksum to the device's word, so the pump
  // makes no pass over the bytes.
  (void)ring.enableReceiveOffloads({.checksum = true, .tcpSegmentation = true});

  const auto flush = [&] {
    if (!batch.empty() && sink) {
      runtime::Error err = sink(std::move(batch));
      if (err && !runtime::is(err, NoCurrentTunnel())) record(std::move(err));
    }
    batch.clear();  // the sink took the buffers (and the storage) with it
    batch.reserve(outboundBatch);
    batchBytes = 0;
  };
  const auto add = [&](netstack::PacketBuffer packet) {
    batchBytes += packet.size();
    batch.push_back(std::move(packet));
  };

  for (;;) {
    if (stop.isDone()) return;
    auto received = ring.receivePacket();
    if (!received) {
      const bool dry = platform::wintun::isFailure(received.error(), platform::wintun::FailureCode::noMoreItems);
      if (dry && !batch.empty()) {
        flush();
        continue;
      }
      if (!dry) {
        record(received.error());
        return;
      }
      if (stop.isDone()) return;
      const std::array<platform::wintun::WaitHandle, 2> handles{stopEvent, ring.readWaitEvent()};
      auto waited = platform::wintun::waitAny(handles, wait);
      if (!waited) {
        record(waited.error().wrap("draxo: wait for packet"));
        return;
      }
      continue;
    }
    const std::size_t size = received->bytes.size();
    if (size >= 1 && size <= kMaxRecordPayload) {
      // The one copy of the packet on its way in: out of the ring, into its own buffer.
      auto packet = netstack::PacketBuffer::copyOf(received->bytes);
      packet.setOffload(received->offload);
      add(std::move(packet));
    } else if (size > kMaxRecordPayload) {
      // What the packet path cannot take whole (a large segment past 64 KiB) goes in
      // pieces of its segment size, with whole checksums.
      pieces.clear();
      if (netstack::segmentLarge(received->bytes, received->offload, pieces)) {
        for (auto& piece : pieces) {
          piece.setOffload({});
          add(std::move(piece));
        }
      }
    }
    ring.releaseReceivePacket(*received);
    if (batch.size() >= outboundBatch || batchBytes >= kOutboundFlushBytes) flush();
  }
}

void pumpOutbound(platform::wintun::Session& ring, platform::wintun::WaitHandle stopEvent,
                  const runtime::CancelToken& stop, const BatchSink& sink, const ErrorRecorder& recordError,
                  std::chrono::milliseconds wait) {
  // The same batches, framed for a sink that takes bytes.
  std::vector<std::byte> framed;
  framed.reserve(kOutboundBatchBytes);
  PacketSink packets;
  if (sink) {
    packets = [&](std::vector<netstack::PacketBuffer> batch) -> runtime::Error {
      framed.clear();  // keeps the storage for the next batch
      for (const auto& packet : batch) (void)AppendRecord(framed, packet.bytes(), packet.offload());
      if (framed.empty()) return {};
      return sink(std::span<const std::byte>(framed));
    };
  }
  pumpOutbound(ring, stopEvent, stop, packets, recordError, wait);
}

}  // namespace korvel::core::pump
