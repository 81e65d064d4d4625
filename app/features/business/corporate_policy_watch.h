#pragma once

// CorporatePolicyWatch: the periodic check of a connected company service against the
// company's policy. Every 60 s it runs the check while it still owns the connection; a check
// that answers false stops the tunnel through the stop its factory makes.
//
//   watch.start(onMismatch, /*checkImmediately=*/false, ownsConnection, check);
//   watch.cancel();   // the connect of another service, a sign-out

#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class CorporatePolicyWatch {
 public:
  // Given the watch's own token test, the stop to run on a mismatch (it answers when done).
  using StopFactory = std::function<std::function<toolkit::async::Future<void>()>(std::function<bool()> ownsWatch)>;
  // The outcome of one policy check.
  enum class Check { matches, mismatch, noAnswer };

  // Cancels an earlier watch and starts this one; with checkImmediately the answer is the
  // first check's (false when it stopped the tunnel), otherwise true at once.
  toolkit::async::Future<bool> start(StopFactory onMismatch, bool checkImmediately, std::function<bool()> ownsConnection,
                                     std::function<toolkit::async::Future<Check>()> check);
  // Stops the periodic check and forgets the watched connection; again does nothing more.
  void cancel();
};

}  // namespace korvel::app
