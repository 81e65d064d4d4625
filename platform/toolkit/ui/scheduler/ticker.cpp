#include "platform/toolkit/ui/scheduler/ticker.h"

#include <utility>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::ui {

Ticker::Ticker(FrameScheduler& scheduler, TickCallback onTick, std::string debugLabel)
    : _scheduler(scheduler), _onTick(std::move(onTick)), _debugLabel(std::move(debugLabel)) {}

Ticker::~Ticker() { unscheduleTick(); }

void Ticker::start() {
  if (_active) throw async::StateError("Ticker " + _debugLabel + ": start() while already active");
  _active = true;
  _startTime.reset();
  if (shouldScheduleTick()) scheduleTick();
  const SchedulerPhase phase = _scheduler.schedulerPhase();
  if (phase == SchedulerPhase::transientCallbacks || phase == SchedulerPhase::persistentCallbacks) {
    _startTime = _scheduler.currentFrameTimeStamp();
  }
}

void Ticker::stop() {
  if (!_active) return;
  _active = false;
  _startTime.reset();
  unscheduleTick();
}

void Ticker::setMuted(bool muted) {
  if (_muted == muted) return;
  _muted = muted;
  if (muted) {
    unscheduleTick();
  } else if (shouldScheduleTick()) {
    scheduleTick();
  }
}

void Ticker::scheduleTick() {
  _callbackId = _scheduler.scheduleFrameCallback([this](MonoTime timeStamp) { tick(timeStamp); });
}

void Ticker::unscheduleTick() {
  if (_callbackId == 0) return;
  _scheduler.cancelFrameCallback(_callbackId);
  _callbackId = 0;
}

void Ticker::tick(MonoTime timeStamp) {
  _callbackId = 0;
  if (!_startTime) _startTime = timeStamp;
  const Duration elapsed = timeStamp - *_startTime;
  // Asked for before the callback, so that the callback may stop the ticker.
  if (shouldScheduleTick()) scheduleTick();
  _onTick(elapsed);
}

}  // namespace korvel::toolkit::ui
