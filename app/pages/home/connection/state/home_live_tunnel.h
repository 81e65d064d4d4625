#pragma once

// HomeLiveTunnel: what the page knows of the tunnel it did not start or stop itself. A tunnel
// reconnecting in place and how long it has, a tunnel stopped from outside, the live sync's
// disagreeing polls, a tunnel up for another listed service, the tunnel poll's timer and the
// auto-resume's controller (connection/home_live_status.cpp, home_auto_resume.cpp,
// launch/home_launch_follow.cpp).

#include <memory>
#include <optional>

#include "app/services/connection/resume/vpn_auto_resume.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeLiveTunnel {
  bool _reconnectingInPlace = false;
  bool _liveStoppedOutside = false;
  std::optional<time::WallTime> _reconnectInPlaceSince;
  int _reconnectInPlaceTicks = 0;
  bool _reconnectInPlaceChecking = false;
  std::optional<int> _reconnectInPlaceSeconds;
  bool _liveSyncRunning = false;
  int _liveMismatchPolls = 0;
  bool _resolvingTunnelMismatch = false;
  std::optional<time::WallTime> _disconnectedSince;
  std::optional<toolkit::async::Timer> _tunnelPollTimer;
  std::unique_ptr<VpnAutoResume> _autoResume;
};

}  // namespace korvel::app
