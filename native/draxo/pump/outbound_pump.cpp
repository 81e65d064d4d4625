#include "native/draxo/pump/outbound_pump.h"

#include "native/draxo/pump/outbound_batcher.h"
#include "native/draxo/pump/packet_batch.h"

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
  OutboundBatcher batcher(sink, recordError);
  // Large segments and open checksums go to the tunnel with their facts: its link takes a
  // large TCP segment whole and leaves the open checksum to the device's word, so the pump
  // makes no pass over the bytes.
  (void)ring.enableReceiveOffloads({.checksum = true, .tcpSegmentation = true});

  for (;;) {
    switch (batcher.read(ring, stop)) {
      case OutboundBatcher::Read::full: continue;
      case OutboundBatcher::Read::stopped:
      case OutboundBatcher::Read::failed: return;
      case OutboundBatcher::Read::dry: break;
    }
    if (!batcher.empty()) {
      // The ring ran dry: what came goes at once, and the ring is looked at again.
      batcher.flush();
      continue;
    }
    if (stop.isDone()) return;
    const std::array<platform::wintun::WaitHandle, 2> handles{stopEvent, ring.readWaitEvent()};
    auto waited = platform::wintun::waitAny(handles, wait);
    if (!waited) {
      if (recordError) recordError(waited.error().wrap("draxo: wait for packet"));
      return;
    }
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
