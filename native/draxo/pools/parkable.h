#pragma once

// Parking for the battery saver: a pool that can park keeps one carrier and drains the
// others while the tunnel is idle, and tells the saver when it ends a park by itself. A
// pool that can go dormant gives up the last carrier too.

#include <cstddef>
#include <memory>
#include <string_view>

namespace korvel::core::pools {

// What a parkable pool calls back on the saver that parks it. Called from pool tasks.
class ParkingSaver {
 public:
  virtual ~ParkingSaver() = default;
  // The saver's present decision.
  virtual bool parked() const = 0;
  // The pool ended the park by itself (its first carrier was lost).
  virtual void lifted() = 0;
  // Ends the park for `reason` ("flows" when the kept carriers carry too many flows).
  virtual void unpark(std::string_view reason) = 0;
  // More flows than this on the kept carriers wakes the others.
  virtual std::size_t wakeFlows() const = 0;
};

class Parkable {
 public:
  virtual ~Parkable() = default;
  // On: keeps the first carrier and drains the others (nothing with fewer than two slots
  // or while the first carrier is down; a repeated call keeps the park and drains what was
  // added meanwhile). Off: brings every carrier back. Any thread.
  virtual void SetParked(bool on) = 0;
  // The saver to call back; kept weakly (the saver owns its target, not the reverse).
  virtual void attachSaver(std::shared_ptr<ParkingSaver> saver) = 0;
};

// A pool that can give up every carrier while another engine carries the traffic. Ending
// dormancy goes through SetParked (true: back to parked, false: every carrier back).
class DormantParker {
 public:
  virtual ~DormantParker() = default;
  virtual void SetDormant(bool on) = 0;
};

// The pool as a parkable target, or nothing when it cannot park (then it gets no saver).
template <class Pool>
std::shared_ptr<Parkable> parkableOf(const std::shared_ptr<Pool>& pool) {
  return std::dynamic_pointer_cast<Parkable>(pool);
}

}  // namespace korvel::core::pools
