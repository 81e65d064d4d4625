#pragma once

// Races of health probes. Each probe is a pending truth value (healthy or not; a failure
// counts as unhealthy); a race answers the index of the winner, or none.
//
//   Future<std::optional<std::size_t>> w = firstAnsweredInPriority(executor, probes, eligible, 250ms);
//
// firstAnsweredInPriority prefers the earlier candidates: while the window is open a
// candidate wins only when every eligible one before it has answered unhealthy; once the
// window closes, the first eligible candidate in order that answered healthy wins. The
// window opens when the race starts (which looks at the probes already answered at once),
// and later answers are ignored after the race ended.
// firstHealthyInArrival: the first probe to answer healthy, no priority at all.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

using RaceWinner = std::optional<std::size_t>;

toolkit::async::Future<RaceWinner> firstAnsweredInPriority(toolkit::async::Executor& executor,
                                                           std::vector<toolkit::async::Future<bool>> probes,
                                                           std::function<bool(std::size_t)> eligible,
                                                           time::Duration window);

toolkit::async::Future<RaceWinner> firstHealthyInArrival(toolkit::async::Executor& executor,
                                                         std::vector<toolkit::async::Future<bool>> probes);

}  // namespace korvel::app
