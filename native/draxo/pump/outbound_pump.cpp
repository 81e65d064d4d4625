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
                  const runtime::CancelToken& stop, const BatchSink& sink, const ErrorRecorder& recordError,
                  std::chrono::milliseconds wait) {
  const auto record = [&](runtime::Error err) {
    if (recordError) recordError(std::move(err));
  };
  std::vector<std::byte> batch;
  batch.reserve(kOutboundBatchBytes);
  std::size_t queued = 0;
  std::vector<netstack::PacketBuffer> pieces;
  // Large segments and open checksums go to the tunnel with their facts: its link takes a
  // large TCP segment whole and leaves the open checksum to the device's word, so the pump
  // makes no pass over the bytes.
  (void)ring.enableReceiveOffloads({.checksum = true, .tcpSegmentation = true});

  const auto flush = [&] {
    if (!batch.empty() && sink) {
      runtime::Error err = sink(std::span<const std::byte>(batch));
      if (err && !runtime::is(err, NoCurrentTunnel())) record(std::move(err));
    }
    batch.clear();  // keeps the storage for the next batch
    queued = 0;
  };

  for (;;) {
    if (stop.isDone()) return;
    auto received = ring.receivePacket();
    if (!received) {
      const bool dry = platform::wintun::isFailure(received.error(), platform::wintun::FailureCode::noMoreItems);
      if (dry && queued > 0) {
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
      if (AppendRecord(batch, received->bytes, received->offload)) ++queued;
    } else if (size > kMaxRecordPayload) {
      // What a record cannot carry (a large segment past 64 KiB) goes in pieces of its
      // segment size, with whole checksums.
      pieces.clear();
      if (netstack::segmentLarge(received->bytes, received->offload, pieces)) {
        for (const auto& piece : pieces) {
          if (AppendRecord(batch, piece.bytes())) ++queued;
        }
      }
    }
    ring.releaseReceivePacket(*received);
    if (queued >= outboundBatch || batch.size() >= kOutboundFlushBytes) flush();
  }
}

}  // namespace korvel::core::pump
