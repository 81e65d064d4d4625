#pragma once

// NopayBPauser: the server side of a flow B pause. While the user signs in or is at the
// checkout during a running test drive, the drive is paused on the server: `start` opens the
// pause, a beat every 30 s keeps it alive while the app is in the foreground, and `end` closes
// it. Every answer is the server's trial status, handed to `apply` like any other status (a
// paused status freezes the remaining time; an active one resumes it). The tunnel is not
// touched.
//
//   NopayBPauser pauser({.send = heartbeat, .apply = applyStatus, .scheduler = scheduler,
//                        .isForeground = foreground, .onError = recordError});
//   bool open = co_await pauser.start(NopayPauseCause::signin);
//   ...
//   co_await pauser.end();
//
// The pauser's work holds its own state alive, so a beat or an answer that lands after the
// pauser is gone does nothing; dropping the pauser stops the beats.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayBPauser {
 public:
  static constexpr time::Duration kPeriod = std::chrono::seconds(30);

  struct Deps {
    // The API's heartbeat call: POST "/nopay/heartbeat" {"phase", "cause"}, answering the status.
    std::function<toolkit::async::Future<TrialStatus>(NopayHeartbeatPhase, NopayPauseCause)> send;
    // The controller's status intake.
    std::function<void(const TrialStatus&)> apply;
    std::shared_ptr<const NopayScheduler> scheduler;
    // True while the app's lifecycle state is unknown or resumed; empty: always true.
    std::function<bool()> isForeground;
    // Gets the error code's wire name ("exception" for a failure that is not the API's).
    std::function<void(std::string)> onError;
    time::Duration period = kPeriod;
  };

  explicit NopayBPauser(Deps deps);
  ~NopayBPauser();
  NopayBPauser(const NopayBPauser&) = delete;
  NopayBPauser& operator=(const NopayBPauser&) = delete;

  // True when a pause is open afterwards. A second start while one is open changes nothing.
  toolkit::async::Future<bool> start(NopayPauseCause cause);
  // Stops the beats and, when a pause was open, tells the server it ended; never fails.
  toolkit::async::Future<void> end();

  // The cause of the open pause, none while no pause is open.
  std::optional<NopayPauseCause> cause() const;
  bool beating() const;

  // Cancels the beat timer and forgets the cause.
  void _stopBeats();
  // Sends one beat (skipped without an open pause, while one is in flight, or in the background).
  void _beat();

  struct Core;

 private:
  std::shared_ptr<Core> _core;
};

}  // namespace korvel::app
