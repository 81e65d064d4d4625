#pragma once

#include "lib/runtime/error.h"

#include <cstddef>
#include <span>

namespace korvel::core::pump {

// Where the tunnel writes the packets it sends towards the system: one packet, or one
// framed batch (packet_batch.h). The engine's adapter writer is the production one.
// Callable from any task; implementations serialise their own writes.
class PacketWriter {
 public:
  virtual ~PacketWriter() = default;
  virtual runtime::Error WritePacket(std::span<const std::byte> packet) = 0;
  virtual runtime::Error WritePackets(std::span<const std::byte> batch) = 0;
  // Whether batches may carry records with offload facts (large TCP segments, open
  // checksums) that the system takes as they are; a writer that answers false is sent
  // plain packets only.
  virtual bool TakesOffloads() const { return false; }
};

}  // namespace korvel::core::pump
