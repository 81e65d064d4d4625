#pragma once

#include <cstdint>

namespace korvel::core::draxo {

class Session;

// What a session asks of the carrier pool's queue-delay guard: the receive window it may
// grant the node right now, and that it has ended. Sessions made without a guard never
// call it. The guard's own lock is taken after the session's.
class QueueGuard {
 public:
  virtual ~QueueGuard() = default;

  // The session window the guard allows `session` now, given the selection's connection
  // window and whether the session has flows. Called with the session's mutex held.
  virtual std::uint64_t muxWindow(const Session& session, std::uint64_t connectionWindow, bool hasFlows) = 0;
  // Whether the guard holds session windows down right now (for the statistics). Called
  // with a session's mutex held.
  virtual bool Engaged() = 0;
  // The session has ended; the guard drops what it kept about it.
  virtual void forget(const Session& session) = 0;
};

}  // namespace korvel::core::draxo
