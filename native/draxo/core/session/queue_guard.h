#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

class Session;

// One reading of the tunnel's access path: the queueing delay seen now and the base
// round-trip time under it. Not valid when the source has no fresh measurement.
struct DelayReading {
  time::Duration queueDelay{};
  time::Duration baseRTT{};
  bool valid = false;
};

// Where the guard reads the queueing delay: the protocol 2 pool's access queue delay once
// that pool is up. Called with the guard's lock held, so it must never call back into the
// guard.
using DelaySource = std::function<DelayReading()>;

// Limits how much data protocol 1 sessions invite on a slow path. It measures the rate at
// which tunnel data is delivered, and while that rate is low it caps the connection window
// that each busy session grants its node at about one bandwidth-delay product, shrunk or
// grown by the queueing delay the delay source reports. One guard serves every session of a
// tunnel; a session made without one grants its full window.
//
// Lock order: a session's mutex is always taken before the guard's.
class QueueGuard {
 public:
  // A guard on the system clock without a delay source.
  QueueGuard();
  QueueGuard(const time::Clock& clock, DelaySource delay);
  QueueGuard(const QueueGuard&) = delete;
  QueueGuard& operator=(const QueueGuard&) = delete;
  // Virtual so that a session's tests can stand in a guard with fixed answers.
  virtual ~QueueGuard() = default;

  // Replaces the delay source (none: the guard assumes a base round trip and leaves its
  // factor alone).
  void SetDelaySource(DelaySource delay);
  // Counts bytes received through the tunnel; on the data path, so it only adds.
  void Delivered(std::uint64_t bytes);
  // Runs one measuring step and says whether the guard is engaged.
  virtual bool Engaged();

  // The connection window `session` may grant now, given its full window and whether it has
  // flows. Called with the session's mutex held.
  virtual std::uint64_t muxWindow(const Session& session, std::uint64_t full, bool busy);
  // The session has ended; the guard drops what it kept about it.
  virtual void forget(const Session& session);

 private:
  void stepLocked(time::MonoTime now);

  const time::Clock& now;
  std::mutex mu;
  DelaySource delay;
  time::MonoTime epoch{};  // unset: the first step starts the interval
  std::uint64_t bytes = 0;
  double rate = 0;  // bytes per second, smoothed
  double peak = 0;  // bytes per second
  time::MonoTime peakAt{};
  double factor = 1;
  double window = 0;  // bytes, shared by the busy sessions
  bool on = false;
  // Sessions that asked while they had flows, with when they last did. Keys only identify;
  // the guard never reaches a session through them.
  std::map<const Session*, time::MonoTime> active;
};

// A guard reading `clock` (which outlives it), with its delay source (may be empty).
std::shared_ptr<QueueGuard> NewQueueGuard(const time::Clock& clock, DelaySource delay);

}  // namespace korvel::core::draxo
