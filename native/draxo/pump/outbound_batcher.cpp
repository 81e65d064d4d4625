#include "native/draxo/pump/outbound_batcher.h"

#include "lib/netstack/link/segment_offload.h"
#include "native/draxo/pump/packet_batch.h"
#include "platform/wintun/failure.h"

namespace korvel::core::pump {

OutboundBatcher::OutboundBatcher(const PacketSink& sink, const ErrorRecorder& recordError)
    : _sink(sink), _recordError(recordError) {
  _batch.reserve(outboundBatch);
}

void OutboundBatcher::flush() {
  if (!_batch.empty() && _sink) {
    runtime::Error err = _sink(std::move(_batch));
    if (err && !runtime::is(err, NoCurrentTunnel()) && _recordError) _recordError(std::move(err));
  }
  _batch.clear();  // the sink took the buffers (and the storage) with it
  _batch.reserve(outboundBatch);
  _batchBytes = 0;
}

void OutboundBatcher::add(netstack::PacketBuffer packet) {
  _batchBytes += packet.size();
  _batch.push_back(std::move(packet));
}

OutboundBatcher::Read OutboundBatcher::read(platform::wintun::Session& ring, const runtime::CancelToken& stop) {
  for (;;) {
    // What was taken has left the ring: it goes on whatever ends the read, never lost.
    if (stop.isDone()) {
      flush();
      return Read::stopped;
    }
    auto received = ring.receivePacket();
    if (!received) {
      if (platform::wintun::isFailure(received.error(), platform::wintun::FailureCode::noMoreItems)) return Read::dry;
      if (_recordError) _recordError(received.error());
      flush();
      return Read::failed;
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
      _pieces.clear();
      if (netstack::segmentLarge(received->bytes, received->offload, _pieces)) {
        for (auto& piece : _pieces) {
          piece.setOffload({});
          add(std::move(piece));
        }
      }
    }
    ring.releaseReceivePacket(*received);
    if (_batch.size() >= outboundBatch || _batchBytes >= kOutboundFlushBytes) {
      flush();
      return Read::full;
    }
  }
}

}  // namespace korvel::core::pump
