#pragma once

// The connect result of a native Draxo start the runner did not complete: answered with a
// channel error (startFailure) or with false (nativeRefusal). The detail is the runner's or
// the core's message; a refusal of the runner itself ("OPERATION_BUSY", "MISSING_BINARY") and
// "ROUTES_NOT_APPLIED" keep their code in front ("OPERATION_BUSY: ..."). Pure functions; the clock
// skew is the latest estimate of the local clock minus the server's (positive when the
// local clock is ahead), none while no server time was seen.
//
//   ConnectResult r = DraxoStartFailure::startFailure(channelError, skew);
//   ConnectResult f = DraxoStartFailure::nativeRefusal(std::chrono::milliseconds(24900));
//   // f.detail == "DRAXO_START_DECLINED: native bridge returned false after 24900 ms"

#include <optional>

#include "app/services/call_results/connect_result.h"
#include "lib/time/clock.h"
#include "platform/toolkit/channels/channel_exceptions.h"

namespace korvel::app {

class DraxoStartFailure {
 public:
  // A skew of at least this, either way, explains profile rejections.
  static constexpr std::chrono::minutes kSignificantSkew{30};
  // A false answer sooner than this is a refusal; a later one a start that ran out of time.
  static constexpr std::chrono::seconds kDeclinedWithin{25};

  static bool hasSignificantClockSkew(const std::optional<time::Duration>& skew);
  static ConnectResult startFailure(const toolkit::channels::ChannelError& error,
                                    const std::optional<time::Duration>& skew);
  // The time since the start began plays no part on this platform.
  static ConnectResult nativeStartFailure(const toolkit::channels::ChannelError& error, time::Duration sinceStart,
                                          const std::optional<time::Duration>& skew);
  static ConnectResult nativeRefusal(time::Duration sinceStart);
  // Whole milliseconds, truncated toward zero.
  static long long wholeMilliseconds(time::Duration elapsed);
};

}  // namespace korvel::app
