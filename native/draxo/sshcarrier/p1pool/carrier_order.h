#pragma once

// The order in which one new flow tries the pool's carriers: healthy ones first, then
// stalled, then detached, each group in rotation from the flow's offset so consecutive
// flows start on consecutive carriers. While the pool parks, carriers about to be drained
// come last.

#include <cstdint>
#include <vector>

namespace korvel::core::pools {

struct orderFacts {
  // The carrier is attached (a session without a resumable stream always is).
  bool attached = true;
  // The health pass holds the carrier in a stall.
  bool stalled = false;
  // Parking drains the carrier's slot.
  bool drained = false;
};

// Entry i is input (offset + i) modulo its length.
std::vector<std::size_t> rotated(std::vector<std::size_t> items, std::uint64_t offset);

// Indexes into `facts` (the live carriers in the pool's order) in the order to try them.
// `parking`: parking is in force; `noSteer`: health is not weighed.
std::vector<std::size_t> carrierOrder(const std::vector<orderFacts>& facts, std::int64_t offset, bool parking,
                                      bool noSteer);

}  // namespace korvel::core::pools
