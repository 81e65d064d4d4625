#pragma once

// AppStartTiming: measures one cold start of the app and reports it once, as the analytics
// event "app_start_timing": the milliseconds until the entry handed the root view over
// ("startup_ms"), until the first frame after that was drawn ("first_frame_ms"), until the
// home screen had its first service list ("home_ready_ms") and until the backend first
// answered ("api_wait_ms", with "api_retries" failures before it), with the operating
// system's version, the device class and whether a global IPv6 address is present.
//
//   AppStartTiming::configure(&executor.clock(), &executor);   // once, before begin
//   AppStartTiming::begin();                                    // the entry's first step
//   AppStartTiming::afterRunApp(scheduleAfterNextFrame);        // root view handed over
//   AppStartTiming::markHomeReady();                            // first service list: sends
//   AppStartTiming::observeApi(ok);                             // every tracked request's end
//
// The report goes at the first of: the home screen's first service list, or 60 s after the
// start (a timer), with whatever stamps exist then. Stamps are write-once; nothing is sent
// twice and nothing is kept between runs. Static state, process-wide; runs on the app's
// event loop. Nothing is sent while diagnostics are switched off.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AppStartTiming {
 public:
  static constexpr time::Duration kReportAfter = std::chrono::seconds(60);
  static constexpr time::Duration kIpv6TestBound = std::chrono::seconds(2);

  // Hands over a callback to run once, after the next frame.
  using ScheduleAfterFrame = std::function<void(std::function<void()>)>;

  // The clock the stopwatch reads and the executor of the 60 s timer (null: the executor
  // current when the timer starts). Forgets every stamp.
  static void configure(const time::Clock* clock, toolkit::async::Executor* executor = nullptr);
  // Starts the stopwatch, unless it runs or the report was sent.
  static void begin();
  // The root view was handed to the toolkit: stamps "startup_ms", asks for the first-frame
  // stamp after the next frame and starts the 60 s report timer.
  static void afterRunApp(const ScheduleAfterFrame& schedule);
  // The home screen's first service list arrived: stamps "home_ready_ms" (once) and sends.
  static void markHomeReady();
  // A tracked backend request finished: the first success stamps "api_wait_ms"; failures
  // before it are counted.
  static void observeApi(bool ok);
  // Sends the report once; never fails.
  static toolkit::async::Future<void> send();

  // "tv" in TV mode, else "desktop".
  static std::string deviceClass();
  // "10.0" from "10.0 (Build 22631)" (a build of more than 3 digits is left out), "6.1.200"
  // from "6.1 (Build 200)"; none when the text holds no such version.
  static std::optional<std::string> osVersion(std::string_view versionText);
  // Whether any interface has a global IPv6 address (2000::/3).
  static toolkit::async::Future<bool> hasGlobalIpv6();

  // Replaceable sources (tests); unset: the defaults.
  static void setHasIpv6(std::function<toolkit::async::Future<bool>()> test);
  static void setOsVersionText(std::function<std::string()> source);

  // The state, for diagnostics and tests.
  static std::optional<std::int64_t> startupMs();
  static std::optional<std::int64_t> firstFrameMs();
  static std::optional<std::int64_t> homeReadyMs();
  static std::optional<std::int64_t> apiWaitMs();
  static int apiRetries();
  static bool sent();
  // Back to the state at process start, sources and clock included (tests).
  static void resetForTest();
};

}  // namespace korvel::app
