#pragma once

// CorporatePolicyWatch: the periodic check of a connected company service against the
// company's policy. Every 60 s it runs the check while it still owns the connection; a check
// that finds another policy (another organisation, another version, a revoked grant) stops
// the tunnel through the stop its factory makes.
//
//   watch.start(onMismatch, /*checkImmediately=*/false, ownsConnection, check);
//   watch.cancel();   // the connect of another service, a sign-out
//
// A check that got no answer (Check::noAnswer: the network, a time-out, a server failure)
// is asked again after 5 s and 15 s more; when none of the three gets an answer the policy
// can no longer be verified and the tunnel is stopped too, so a company cannot keep a
// revoked tunnel alive by being out of reach. Every stop the watch makes is announced to
// the stop listener with its reason, which tells the user. Each start is a token of its
// own: a late tick or a late reply of an earlier start changes nothing. The periods and the
// retries run on the clock of the executor the watch was started on.

#include <array>
#include <functional>
#include <memory>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

class CorporatePolicyWatch {
 public:
  static constexpr toolkit::async::Duration kPeriod = std::chrono::seconds(60);
  // The waits before the second and the third attempt of a check without an answer; all
  // of them end well within one period.
  static constexpr std::array<toolkit::async::Duration, 2> kRetryDelays{std::chrono::seconds(5),
                                                                         std::chrono::seconds(15)};

  // Given the watch's own token test, the stop to run on a mismatch (it answers when done).
  using StopFactory = std::function<std::function<toolkit::async::Future<void>()>(std::function<bool()> ownsWatch)>;
  // The outcome of one policy check.
  enum class Check { matches, mismatch, noAnswer };
  // Why the watch stopped a tunnel.
  enum class StopReason { policyChanged, policyUnreachable };
  using StopListener = std::function<void(StopReason)>;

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
  // Told after each stop the watch ran (once the stop has finished).
  void setStopListener(StopListener listener) { _stopListener = std::move(listener); }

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
  // The check with its retries: matches, mismatch, or noAnswer after the last attempt.
  static toolkit::async::Task<Check> _askWithRetries(std::shared_ptr<Run> run, std::function<bool()> stillOwned);

  std::shared_ptr<Run> _current;
  StopListener _stopListener;
};

}  // namespace korvel::app
