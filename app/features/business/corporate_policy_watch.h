#pragma once

// CorporatePolicyWatch: the periodic check of a connected company service against the
// company's policy. Every 60 s it runs the check while it still owns the connection; a check
// that answers false stops the tunnel through the stop its factory makes.
//
//   watch.start(onMismatch, /*checkImmediately=*/false, ownsConnection, check);
//   watch.cancel();   // the connect of another service, a sign-out
//
// A check that got no answer (Check::noAnswer: the network, a time-out, a server failure)
// keeps the tunnel and the watch; the next period asks again. Each start is a token of its
// own: a late tick or a late reply of an earlier start changes nothing. The periods run on
// the clock of the executor the watch was started on.

#include <functional>
#include <memory>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

class CorporatePolicyWatch {
 public:
  static constexpr toolkit::async::Duration kPeriod = std::chrono::seconds(60);

  // Given the watch's own token test, the stop to run on a mismatch (it answers when done).
  using StopFactory = std::function<std::function<toolkit::async::Future<void>()>(std::function<bool()> ownsWatch)>;
  // The outcome of one policy check.
  enum class Check { matches, mismatch, noAnswer };

  CorporatePolicyWatch() = default;
  ~CorporatePolicyWatch() { cancel(); }
  CorporatePolicyWatch(const CorporatePolicyWatch&) = delete;
  CorporatePolicyWatch& operator=(const CorporatePolicyWatch&) = delete;

  // Cancels an earlier watch and starts this one; with checkImmediately the answer is the
  // first check's (false when it stopped the tunnel), otherwise true at once.
  toolkit::async::Future<bool> start(StopFactory onMismatch, bool checkImmediately, std::function<bool()> ownsConnection,
                                     std::function<toolkit::async::Future<Check>()> check);
  // Stops the periodic check and forgets the watched connection; again does nothing more.
  void cancel();
  // Whether a start holds the watch now.
  bool watching() const { return _current != nullptr; }

 private:
  // One start: its token is the object itself.
  struct Run {
    StopFactory onMismatch;
    std::function<bool()> ownsConnection;
    std::function<toolkit::async::Future<Check>()> check;
    toolkit::async::Timer timer;
    bool checking = false;
  };
  static toolkit::async::Task<bool> _runCheck(CorporatePolicyWatch* self, std::shared_ptr<Run> run);

  std::shared_ptr<Run> _current;
};

}  // namespace korvel::app
