#pragma once

// NopayCountdown: ticks once a second towards the test drive's end (on the server-anchored
// clock) and raises a warning when the time left falls to one of its thresholds (120 s and
// 60 s unless given). Each threshold fires once per end; several reached at one tick fire
// together as one warning with the smallest of them. At zero it stops itself.
//
//   NopayCountdown countdown(clock, [](std::int64_t seconds) { warnings.add(seconds); });
//   countdown.start(end, {120, 60});
//   countdown.update(extendedEnd, {});    // thresholds ahead again can fire again
//   countdown.dispose();
//
// Runs on the app's event loop; its owner keeps it alive while it runs (the destructor
// stops it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "app/features/nopay/state/clock/nopay_scheduler.h"
#include "lib/time/clock.h"

namespace korvel::app {

class NopayCountdown {
 public:
  using OnWarn = std::function<void(std::int64_t secondsLeft)>;

  NopayCountdown(std::shared_ptr<const NopayClock> clock, OnWarn onWarn,
                 std::shared_ptr<const NopayScheduler> scheduler = RealNopayScheduler::shared());
  ~NopayCountdown();
  NopayCountdown(const NopayCountdown&) = delete;
  NopayCountdown& operator=(const NopayCountdown&) = delete;

  // A fresh countdown to end: thresholds sorted largest first, none fired yet, a tick now
  // and every second.
  void start(time::WallTime end, std::vector<std::int64_t> thresholds);
  // Moves the end; a non-empty list replaces the thresholds. Thresholds below the new time
  // left may fire again. Ticks now, and every second from now when it was not running.
  void update(time::WallTime end, std::vector<std::int64_t> thresholds);
  // Cancels the timer.
  void stop();
  // Stops and forgets the end.
  void dispose();

  const std::optional<time::WallTime>& end() const { return _end; }
  const std::vector<std::int64_t>& thresholds() const { return _thresholds; }
  bool finished() const { return _finished; }
  bool running() const { return _timer != nullptr; }

 private:
  void startTimer();
  void tick();

  std::shared_ptr<const NopayClock> _clock;
  OnWarn _onWarn;
  std::shared_ptr<const NopayScheduler> _scheduler;
  std::optional<time::WallTime> _end;
  std::vector<std::int64_t> _thresholds{120, 60};
  std::set<std::int64_t> _fired;
  std::shared_ptr<NopayCancel> _timer;
  bool _finished = false;
  // Dropped on destruction, so that a tick already queued does nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace korvel::app
