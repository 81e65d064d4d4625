#pragma once

// Ticker: calls its callback once per frame while it is active, with the time elapsed
// since it started.
//
//   Ticker ticker(frames, [&](Duration elapsed) { advanceTo(elapsed); });
//   ticker.start();        // the first tick (next frame) sees elapsed 0
//   ticker.setMuted(true); // no callbacks, but time keeps elapsing (an off-screen view)
//   ticker.stop();         // safe inside the callback; the destructor stops too
//
// The start time is the time stamp of the first frame after start(); a ticker started
// while a frame is being built (its transient or persistent phase) counts from that
// frame, so its first tick comes one frame later with one frame interval elapsed.
// Use it on the scheduler's thread, and let it go before its scheduler does.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/scheduler/frame_scheduler.h"

namespace korvel::toolkit::ui {

class Ticker {
 public:
  using TickCallback = std::function<void(Duration elapsed)>;

  Ticker(FrameScheduler& scheduler, TickCallback onTick, std::string debugLabel = {});
  virtual ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  FrameScheduler& scheduler() const { return _scheduler; }
  const std::string& debugLabel() const { return _debugLabel; }

  // Throws async::StateError when already active (a second start would lose the first
  // run's start time).
  void start();
  // Stops ticking; the start time is forgotten. Does nothing when not active.
  void stop();

  // Started and not stopped, muted or not.
  bool isActive() const { return _active; }
  // Active, not muted, and so calling back on frames.
  bool isTicking() const { return _active && !_muted && _scheduler.framesEnabled(); }
  bool muted() const { return _muted; }
  void setMuted(bool muted);
  // A frame callback is registered for the next frame.
  bool scheduled() const { return _callbackId != 0; }
  // The time stamp the elapsed times count from; none until the first frame after start.
  std::optional<MonoTime> startTime() const { return _startTime; }

 private:
  bool shouldScheduleTick() const { return _active && !_muted && _callbackId == 0; }
  void scheduleTick();
  void unscheduleTick();
  void tick(MonoTime timeStamp);

  FrameScheduler& _scheduler;
  TickCallback _onTick;
  std::string _debugLabel;
  bool _active = false;
  bool _muted = false;
  std::optional<MonoTime> _startTime;
  FrameScheduler::CallbackId _callbackId = 0;
};

}  // namespace korvel::toolkit::ui
