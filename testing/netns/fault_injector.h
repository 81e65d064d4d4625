#pragma once

#include "lib/netstack/buffer/packet_buffer.h"
#include "lib/time/clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace korvel::testing::netns {

// Faults of one direction of the path between the TUN and the stack, as a lossy, slow
// network would make them. Rates are probabilities per packet.
struct FaultPlan {
  double loss = 0;       // the packet is dropped
  double duplicate = 0;  // the packet goes twice
  double reorder = 0;    // the packet is held back and goes after the next one
  time::Duration delay{0};  // every packet goes this much later
  // A reordered packet that no later packet overtakes goes after this long.
  time::Duration reorderHold = std::chrono::milliseconds(5);
  std::uint64_t seed = 1;  // the injector's random source
  // Drops exactly the packets it answers true for (a chosen segment), before the rates
  // apply; called in packet order, one packet at a time.
  std::function<bool(std::span<const std::byte>)> dropIf;

  bool active() const { return loss > 0 || duplicate > 0 || reorder > 0 || delay.count() > 0 || dropIf; }
};

struct FaultStats {
  std::uint64_t passed = 0;
  std::uint64_t lost = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
};

// Applies a FaultPlan to a stream of packets. Time is given by the caller, so the
// injector is deterministic for a seed and a sequence of calls. Not thread-safe.
class FaultInjector {
 public:
  explicit FaultInjector(FaultPlan plan);

  // One packet arriving at `now`; appends the packets to deliver now to `out`.
  void push(netstack::PacketBuffer packet, time::MonoTime now, std::vector<netstack::PacketBuffer>& out);
  // Appends the packets whose delay or hold has run out by `now`.
  void releaseDue(time::MonoTime now, std::vector<netstack::PacketBuffer>& out);
  // When the next held packet is due; nothing when none is held.
  std::optional<time::MonoTime> nextDue() const;
  const FaultStats& stats() const { return _stats; }
  const FaultPlan& plan() const { return _plan; }

 private:
  bool chance(double p);
  // Sends a packet on after the plan's delay.
  void emit(netstack::PacketBuffer packet, time::MonoTime now, std::vector<netstack::PacketBuffer>& out);

  struct Held {
    time::MonoTime due;
    netstack::PacketBuffer packet;
  };
  FaultPlan _plan;
  std::mt19937_64 _random;
  std::optional<Held> _reordered;
  std::deque<Held> _delayed;  // in due order: the delay is the same for every packet
  FaultStats _stats;
};

}  // namespace korvel::testing::netns
