#pragma once

// Runs a screen's frames and a real peer's network together until done() holds, for tests of
// pages that talk to the local backend. The limit is a safety bound in real time, not a timing.
//
//   bool shown = settleWithNetwork(screen.tester(), [&] { return shows("delete"); });
//   settleWithNetwork(tester, done, {.step = std::chrono::seconds(1)});  // the page polls
//
// Each frame moves virtual time by a frame interval, and a page that shows a spinner asks for
// frames without end. Drawn back to back while the answer is on its way, they would run the
// virtual clock ahead of the real one without bound, and a page's own timers (a request's
// time limit, a status poll) would fire before the peer could answer. So frames are drawn
// only while the virtual time that passed stays within `lead` of the real time that passed:
// enough for a route's or a dialog's animation to end, not for timers of seconds to fire
// early; in between, the loop only runs ready work and waits for I/O. A caller that wants
// time to move on purpose passes a `step`: that much virtual time each round, unpaced.

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

#include "platform/toolkit/ui/testing/widget_tester.h"

namespace korvel::app::screen_testing {

struct NetworkSettle {
  std::chrono::milliseconds limit{std::chrono::seconds(20)};
  // Virtual time moved each round on purpose; zero paces frames to real time.
  std::chrono::milliseconds step{0};
  // How far paced frames may run virtual time ahead of real time.
  std::chrono::milliseconds lead{std::chrono::seconds(1)};
  // Frames drawn once done() holds, each `settledStep` apart, so that what changed settles.
  int settledFrames = 1;
  std::chrono::milliseconds settledStep{0};
};

inline bool settleWithNetwork(toolkit::ui::WidgetTester& tester, const std::function<bool()>& done,
                              NetworkSettle options = {}) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point realStart = Clock::now();
  const Clock::time_point end = realStart + options.limit;
  const auto virtualStart = tester.now();
  while (true) {
    const bool behind = tester.now() - virtualStart <= Clock::now() - realStart + options.lead;
    if (options.step.count() > 0 || behind) tester.pump(options.step);
    tester.idle();
    if (done()) {
      for (int i = 0; i < options.settledFrames; ++i) tester.pump(options.settledStep);
      return true;
    }
    if (Clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
}

}  // namespace korvel::app::screen_testing
