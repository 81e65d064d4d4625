#pragma once

// AppStartTiming: the start-up stopwatch. begin() starts it once; afterRunApp() records the
// time to the first screen and asks for a callback after the next frame, which records the
// first-frame time. Reporting the figures comes with the diagnostics journal.

#include <functional>
#include <optional>

#include "lib/time/clock.h"

namespace korvel::app {

class AppStartTiming {
 public:
  // Hands over a callback to run once, after the next frame.
  using ScheduleAfterFrame = std::function<void(std::function<void()>)>;

  static void configure(const time::Clock* clock) { state() = State{clock}; }
  static void begin() {
    if (state().clock && !state().startedAt) state().startedAt = state().clock->now();
  }
  static void afterRunApp(const ScheduleAfterFrame& schedule) {
    State& s = state();
    if (!s.startedAt || !s.clock) return;
    s.toFirstScreen = s.clock->now() - *s.startedAt;
    if (schedule) {
      schedule([] {
        State& now = state();
        if (now.clock && now.startedAt) now.toFirstFrame = now.clock->now() - *now.startedAt;
      });
    }
  }
  // Notes, once, the time from the start until the first services list was read.
  static void markHomeReady() {
    State& s = state();
    if (s.toHomeReady || !s.startedAt || !s.clock) return;
    s.toHomeReady = s.clock->now() - *s.startedAt;
  }
  static std::optional<time::Duration> toHomeReady() { return state().toHomeReady; }
  static std::optional<time::Duration> toFirstScreen() { return state().toFirstScreen; }
  static std::optional<time::Duration> toFirstFrame() { return state().toFirstFrame; }

 private:
  struct State {
    const time::Clock* clock = nullptr;
    std::optional<time::MonoTime> startedAt;
    std::optional<time::Duration> toFirstScreen;
    std::optional<time::Duration> toFirstFrame;
    std::optional<time::Duration> toHomeReady;
  };
  static State& state() {
    static State s;
    return s;
  }
};

}  // namespace korvel::app
