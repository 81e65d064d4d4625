#pragma once

// VpnAutoResume: when the home screen's next automatic resume attempt runs, after the tunnel
// went down while the desired state still wants it up. The attempt itself (what it checks,
// which connect it makes) is the home screen's callback; this class only paces it.
//
//   VpnAutoResume resume([this] { return attemptResume(); });   // one per home screen
//   resume.request();     // on the periodic tick while the tunnel is down and a wish exists
//   resume.connected();   // on the tick while the tunnel is up
//   resume.nudge();       // back in the foreground, or a network event: again in about 3 s
//   resume.reset();       // the wish is gone, or the off-state is the customer's
//   resume.dispose();     // the home screen goes away (the destructor does it too)
//
// Pace: a first try 5 s after a request, then 15, 30, 60, 120 s and 180 s from there on
// while attempts answer retry; re-polls 5, 10, 20, 40, 60 s (then 60 s) while busy; 180 s
// without a network; 1800 s after five carrier time-outs in a row. Every delay is spread by
// up to a quarter either way. A resume that answered done and dropped again before it held
// for 300 s goes on one step further up instead of starting over.
//
// One attempt at a time; a nudge during an attempt becomes one re-run 3 s after it ends.
// Runs on its executor's thread; the executor (timers, clock) and the random source are
// injectable.

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/services/connection/resume/resume_outcome.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/random_source.h"

namespace korvel::app {

class VpnAutoResume {
 public:
  using Attempt = std::function<toolkit::async::Future<ResumeOutcome>()>;

  struct Context {
    // Runs the timers and reads the clock; none: the executor current at construction.
    toolkit::async::Executor* executor = nullptr;
    // Spreads the delays; none: one system-seeded source of the app's thread.
    toolkit::async::RandomSource* random = nullptr;
  };

  // The back-off ladder by step (steps past its end wait the last delay beyond it).
  static constexpr std::array<time::Duration, 5> kBackoff{std::chrono::seconds(5), std::chrono::seconds(15),
                                                          std::chrono::seconds(30), std::chrono::seconds(60),
                                                          std::chrono::seconds(120)};
  static constexpr time::Duration kBackoffBeyond = std::chrono::seconds(180);
  // Re-polls while something else is busy, by the count of busy answers so far.
  static constexpr std::array<time::Duration, 5> kBusy{std::chrono::seconds(5), std::chrono::seconds(10),
                                                       std::chrono::seconds(20), std::chrono::seconds(40),
                                                       std::chrono::seconds(60)};
  static constexpr time::Duration kNoNetwork = std::chrono::seconds(180);
  static constexpr int kCarrierTimeoutsForPause = 5;
  static constexpr time::Duration kCarrierPause = std::chrono::seconds(1800);
  static constexpr time::Duration kNudge = std::chrono::seconds(3);
  // How long a resumed tunnel stays connected before the ladders start over.
  static constexpr time::Duration kSettling = std::chrono::seconds(300);

  explicit VpnAutoResume(Attempt attempt);
  VpnAutoResume(Attempt attempt, Context context);
  ~VpnAutoResume();
  VpnAutoResume(const VpnAutoResume&) = delete;
  VpnAutoResume& operator=(const VpnAutoResume&) = delete;

  // Schedules the next attempt at the present step's back-off delay; nothing when disposed,
  // settled, already scheduled or while an attempt runs.
  void request();
  // Restarts from the first step and runs the attempt about 3 s from now (or 3 s after the
  // running attempt ends); nothing once disposed.
  void nudge();
  // The tunnel is up: leaves the settled state and drops a scheduled attempt; once the
  // resume has held for 300 s the ladders start over.
  void connected();
  // Drops the scheduled attempt and the ladders' positions (the settled mark stays).
  void stop();
  // stop, and leaves the settled state.
  void reset();
  // For good: nothing is scheduled again.
  void dispose();

  bool attemptRunning() const;
  bool scheduled() const;
  bool settled() const;
  bool disposed() const;

  // The delay spread by r in [0, 1): multiplied by 1 + 0.25 * (2r - 1), to the nearest
  // whole millisecond.
  static time::Duration spread(time::Duration delay, double r);
  // The back-off delay of a ladder step.
  static time::Duration backoffDelay(int step);
  // The busy re-poll delay after `streak` busy answers.
  static time::Duration busyDelay(int streak);

  struct State;

 private:
  std::shared_ptr<State> _state;
};

}  // namespace korvel::app
