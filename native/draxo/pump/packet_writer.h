#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/runtime/error.h"

#include <cstddef>
#include <span>
#include <vector>

namespace korvel::core::pump {

// What a writer answers once it was closed: "draxo: adapter is closed".
runtime::Error adapterClosedError();

// Where the tunnel writes the packets it sends towards the system: one packet, one framed
// batch (packet_batch.h), or the stack's own packet buffers as they stand. The engine's
// adapter writer is the production one. Callable from any task; implementations serialise
// their own writes.
class PacketWriter {
 public:
  virtual ~PacketWriter() = default;
  virtual runtime::Error WritePacket(std::span<const std::byte> packet) = 0;
  virtual runtime::Error WritePackets(std::span<const std::byte> batch) = 0;
  // The same as one batch of these packets, each with its offload facts, without framing
  // them first: a writer that can hands the buffers' bytes to the system where they lie.
  // This one frames them into a batch for WritePackets(); an empty packet or one a record
  // cannot carry (over 65535 bytes) is left out and counted in `skipped`.
  virtual runtime::Error WritePacketList(std::span<const netstack::PacketBuffer> packets, std::size_t& skipped);
  // Takes the packets to write as WritePacketList() would write them; `packets` is left
  // empty. A writer may write them later, in order, from a thread of its own: a write that
  // fails then fails a later call. This one writes them at once.
  virtual runtime::Error SendPacketList(std::vector<netstack::PacketBuffer>& packets, std::size_t& skipped);
  // Whether batches may carry records with offload facts (large TCP segments, open
  // checksums) that the system takes as they are; a writer that answers false is sent
  // plain packets only.
  virtual bool TakesOffloads() const { return false; }
};

}  // namespace korvel::core::pump
