#pragma once

#include "native/draxo/pump/outbound_pump.h"

#include <cstddef>
#include <vector>

namespace korvel::core::pump {

// The batching both outbound pumps share: takes the packets waiting in the ring, each
// copied once into a packet buffer of its own with its offload facts (what a record cannot
// carry, a large segment past 64 KiB, is cut into packets of its segment size; empty
// packets are skipped), releases each back to the ring at once, and hands them to the sink
// in batches of up to 64 packets or 256 KiB. A batch the sink fails is recorded (unless it
// is NoCurrentTunnel()) and the batcher goes on.
//
// Used by one pump at a time (not thread-safe); the sink and recorder outlive it.
class OutboundBatcher {
 public:
  OutboundBatcher(const PacketSink& sink, const ErrorRecorder& recordError);

  // How a read of the ring ended.
  enum class Read {
    dry,     // the ring had no more packets; what was taken is still in the batch
    full,    // a batch filled and went to the sink
    stopped, // the stop signal had fired (looked at before each receive); what was taken went
             // to the sink
    failed,  // a receive failed otherwise and the failure was recorded; what was taken went
             // to the sink
  };
  // Receives until the ring runs dry, a batch fills (and goes), the stop signal fires or a
  // receive fails.
  Read read(platform::wintun::Session& ring, const runtime::CancelToken& stop);
  // Hands what the batch holds to the sink (nothing when it is empty).
  void flush();
  bool empty() const { return _batch.empty(); }

 private:
  void add(netstack::PacketBuffer packet);

  const PacketSink& _sink;
  const ErrorRecorder& _recordError;
  std::vector<netstack::PacketBuffer> _batch;
  std::size_t _batchBytes = 0;
  std::vector<netstack::PacketBuffer> _pieces;
};

}  // namespace korvel::core::pump
