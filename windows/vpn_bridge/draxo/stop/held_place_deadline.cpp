/*
 * Bounds how long a kept place waits for its start: arming sets a timer, and when that fires
 * first, the callback logs a warning and gives the place up. Arming takes a new generation number,
 * which the callback compares under the deadline's own lock, so a late callback of a replaced
 * timer does nothing. Where both locks are held, `engineLock` is taken first. Closing is final: a
 * later arm returns at once.
 */
#include "windows/vpn_bridge/draxo/stop/held_place_deadline.h"

#include <utility>

#include "windows/vpn_bridge/draxo/stop/draxo_stop.h"
#include "windows/vpn_bridge/vpn_bridge.h"

namespace korvel::runner {

namespace {

// On the timer queue's thread: gives the place up unless a later arm, a disarm or the
// place's end came first.
void onDeadline(VpnBridge& bridge, std::uint64_t generation) {
  std::lock_guard engine(bridge.engineLock);
  {
    std::lock_guard guard(bridge.heldPlaceDeadline.lock);
    // A callback of generation 1 may still wait for `engineLock` while a second arm makes the
    // generation 2; 1 != 2 then ends it here.
    if (!bridge.heldPlaceDeadline.armed || bridge.heldPlaceDeadline.generation != generation) return;
    bridge.heldPlaceDeadline.armed = false;
  }
  bridge.log.write("WARNING: no start took the moved DRAXO tunnel's place; giving it up");
  // Called with the deadline's lock released, because the stop it leads to disarms the deadline
  // and takes that lock again.
  GiveUpHeldDraxoPlace(bridge);
}

}  // namespace

void ArmHeldPlaceDeadline(VpnBridge& bridge) {
  if (bridge.timers == nullptr) return;
  HeldPlaceDeadline& deadline = bridge.heldPlaceDeadline;
  std::lock_guard guard(deadline.lock);
  if (deadline.closed) return;
  if (!deadline.queue) deadline.queue = bridge.timers->createQueue().queue;
  if (!deadline.queue) return;
  if (deadline.timer.value != 0) bridge.timers->deleteTimer(*deadline.queue, deadline.timer);
  const std::uint64_t generation = ++deadline.generation;
  const auto made = bridge.timers->createTimer(*deadline.queue, kHeldPlaceWait,
                                               [&bridge, generation] { onDeadline(bridge, generation); });
  deadline.timer = made.error == 0 ? made.timer : platform::win::TimerId{};
  deadline.armed = made.error == 0;
}

void DisarmHeldPlaceDeadline(VpnBridge& bridge) {
  HeldPlaceDeadline& deadline = bridge.heldPlaceDeadline;
  std::lock_guard guard(deadline.lock);
  deadline.armed = false;
  if (deadline.timer.value != 0 && deadline.queue && bridge.timers != nullptr) {
    bridge.timers->deleteTimer(*deadline.queue, deadline.timer);
  }
  deadline.timer = {};
}

void CloseHeldPlaceDeadline(VpnBridge& bridge) {
  std::unique_ptr<platform::win::TimerQueue> queue;
  {
    std::lock_guard guard(bridge.heldPlaceDeadline.lock);
    bridge.heldPlaceDeadline.closed = true;
    bridge.heldPlaceDeadline.armed = false;
    bridge.heldPlaceDeadline.timer = {};
    // Moved out under the lock but deleted after it, since a callback in progress needs this lock
    // to finish.
    queue = std::move(bridge.heldPlaceDeadline.queue);
  }
  // Waits for a callback in progress, which may be waiting for engineLock.
  if (queue && bridge.timers != nullptr) bridge.timers->deleteQueue(*queue);
}

}  // namespace korvel::runner
