#pragma once

// HomeServicesPolling: the services poll of the home page. Its tick timer, the ticks since the
// last poll and the fast ticks left, the current cycle's jitter, the poll policy and the
// listeners of changes made elsewhere (services/home_services_poll.cpp).

#include <optional>
#include <vector>

#include "app/pages/home/model/home_poll_policy.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeServicesPolling {
  std::optional<toolkit::async::Timer> _pollTimer;
  int _ticksSincePoll = 0;
  int _fastPollTicksLeft = 0;
  std::optional<int> _pollJitterTicks;
  HomePollPolicy _pollPolicy;
  std::vector<toolkit::async::ListenerHandle> _pollListeners;

  // The jitter of the current poll cycle, drawn once per cycle.
  int _servicesPollJitter(int ticks);
};

}  // namespace korvel::app
