#pragma once

#include "lib/time/clock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvel::core::tunnel {

// The UDP flows of a tunnel that are relaying, with when each last moved a datagram. UDP
// has no end of its own, so a flow holds its slot until it has been silent for the idle
// bound; when a new flow finds every slot held, the least recently active UDP flow gives
// its slot up to it: that flow is closed and its slot passes to the newcomer, without
// going back to the free set in between. Thread-safe.
class UdpFlowTable {
 public:
  // One relaying flow's place in the table.
  class Entry {
   public:
    Entry(std::function<void()> close, time::MonoTime now);
    // The flow moved a datagram.
    void touch(time::MonoTime now) { _lastActive.store(now.time_since_epoch().count(), std::memory_order_relaxed); }
    // At the flow's end: true when the flow still holds its slot, which the caller then
    // releases; false when a newer flow took it over.
    bool giveUpSlot() { return _holdsSlot.exchange(false); }

   private:
    friend class UdpFlowTable;
    std::atomic<time::MonoTime::rep> _lastActive;
    std::atomic<bool> _holdsSlot{true};
    const std::function<void()> _close;
  };

  // Enters a flow that holds a slot; `close` ends the flow (its relay then ends by itself).
  std::shared_ptr<Entry> add(std::function<void()> close, time::MonoTime now);
  // The flow ended (whether or not it still held its slot).
  void remove(const std::shared_ptr<Entry>& entry);
  // Takes the slot of the least recently active flow and closes that flow; false when no
  // flow holds a slot to give.
  bool takeOverIdlest();

  std::size_t size() const;
  // Flows that gave their slot to a newer one.
  std::uint64_t takenOver() const { return _takenOver.load(); }

 private:
  mutable std::mutex _mu;
  std::vector<std::shared_ptr<Entry>> _entries;  // under _mu
  std::atomic<std::uint64_t> _takenOver{0};
};

}  // namespace korvel::core::tunnel
