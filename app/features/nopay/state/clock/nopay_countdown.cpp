/*
 * Compares the seconds left at each tick with a sorted list of thresholds and the set of those
 * already raised. start() and update() store the new end and have a timer running before they
 * tick, so that a tick which finds no time left has a timer to stop. The tick that reaches zero
 * raises no warning; it marks the countdown finished until the next start() or update().
 */
#include "app/features/nopay/state/clock/nopay_countdown.h"

#include <algorithm>
#include <functional>

namespace korvel::app {

namespace {

std::vector<std::int64_t> largestFirst(std::vector<std::int64_t> thresholds) {
  std::sort(thresholds.begin(), thresholds.end(), std::greater<>());
  return thresholds;
}

}  // namespace

NopayCountdown::NopayCountdown(std::shared_ptr<const NopayClock> clock, OnWarn onWarn,
                               std::shared_ptr<const NopayScheduler> scheduler)
    : _clock(std::move(clock)), _onWarn(std::move(onWarn)), _scheduler(std::move(scheduler)) {}

NopayCountdown::~NopayCountdown() {
  _alive.reset();
  stop();
}

void NopayCountdown::start(time::WallTime end, std::vector<std::int64_t> thresholds) {
  stop();
  _end = end;
  _thresholds = largestFirst(std::move(thresholds));
  _fired.clear();
  _finished = false;
  startTimer();
  tick();
}

void NopayCountdown::update(time::WallTime end, std::vector<std::int64_t> thresholds) {
  _end = end;
  if (!thresholds.empty()) _thresholds = largestFirst(std::move(thresholds));
  _finished = false;
  // Thresholds that lie ahead again (after an extension, say) may fire again.
  const std::int64_t left = _clock->secondsUntil(end);
  // With 600 s left, thresholds 120 and 60 are forgotten and can fire again; one equal to the time
  // left stays marked as raised.
  std::erase_if(_fired, [left](std::int64_t threshold) { return threshold < left; });
  if (!_timer) startTimer();
  tick();
}

void NopayCountdown::stop() {
  if (!_timer) return;
  std::shared_ptr<NopayCancel> timer = std::move(_timer);
  _timer.reset();
  timer->cancel();
}

void NopayCountdown::dispose() {
  stop();
  _end.reset();
}

void NopayCountdown::startTimer() {
  std::weak_ptr<bool> alive = _alive;
  _timer = _scheduler->periodic(std::chrono::seconds(1), [this, alive] {
    if (!alive.expired()) tick();
  });
}

void NopayCountdown::tick() {
  if (!_end) return;
  const std::int64_t left = _clock->secondsUntil(*_end);
  if (left > 0) {
    std::vector<std::int64_t> reached;
    for (std::int64_t threshold : _thresholds) {
      // With 55 s left and nothing raised yet, 120 and 60 are both reached: both are marked, and
      // only 60 is reported.
      if (threshold >= left && !_fired.contains(threshold)) reached.push_back(threshold);
    }
    if (!reached.empty()) {
      _fired.insert(reached.begin(), reached.end());
      if (_onWarn) _onWarn(*std::min_element(reached.begin(), reached.end()));
    }
    return;
  }
  if (!_finished) {
    _finished = true;
    stop();
  }
}

}  // namespace korvel::app
