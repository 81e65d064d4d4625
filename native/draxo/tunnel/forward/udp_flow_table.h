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
// going back to the free set in between. A flow in the middle of writing a datagram on is
// passed over, and one taken over writes nothing more. Thread-safe.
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
    bool giveUpSlot() { return _state.exchange(kGone) != kGone; }
    // Before the flow writes a datagram on to its destination: false when a newer flow has
    // taken its slot (the datagram must go on a flow of its own: what is written on a flow
    // being closed is lost with it). While it writes, the flow is not taken over.
    bool beginRelay();
    // The write begun with beginRelay() is done.
    void endRelay();

   private:
    friend class UdpFlowTable;
    static constexpr int kHeld = 0;      // holds its slot, idle between datagrams
    static constexpr int kRelaying = 1;  // holds its slot, writing a datagram on
    static constexpr int kGone = 2;      // taken over, or ended
    std::atomic<time::MonoTime::rep> _lastActive;
    std::atomic<int> _state{kHeld};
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
