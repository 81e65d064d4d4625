#pragma once

// NopayEventsBackgroundFlush: sends the outbox when the app leaves the foreground (window
// without focus, minimised, hidden to the tray). One run at a time: it waits, within at
// most 20 s, for the outbox's pending preference writes and then for flushNow; a failure or
// the bound only ends the wait. This platform keeps running in the background, so no
// background task is asked for.
//
//   NopayEventsBackgroundFlush flush({.flushNow = ..., .pendingWrites = ...});
//   flush.attach(binding);      // once; later calls change nothing

#include <functional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::toolkit::ui {
class WidgetsBinding;
}

namespace korvel::app {

class NopayEventsBackgroundFlush final : public toolkit::ui::WidgetsBindingObserver {
 public:
  static constexpr time::Duration kBound = std::chrono::seconds(20);

  struct Deps {
    std::function<toolkit::async::Future<void>()> flushNow;
    std::function<toolkit::async::Future<void>()> pendingWrites;
    time::Duration bound = kBound;
  };

  explicit NopayEventsBackgroundFlush(Deps deps);

  // Registers as an observer of the binding once.
  void attach(toolkit::ui::WidgetsBinding& binding);
  void didChangeAppLifecycleState(toolkit::ui::AppLifecycleState state) override;
  // The run in progress, else a new one.
  toolkit::async::Future<void> leaving();

 private:
  static toolkit::async::Task<> run(std::function<toolkit::async::Future<void>()> flushNow,
                                    std::function<toolkit::async::Future<void>()> pendingWrites, time::Duration bound);

  Deps _deps;
  bool _attached = false;
  toolkit::async::Future<void> _run;
};

}  // namespace korvel::app
