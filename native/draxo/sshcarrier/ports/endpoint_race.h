#pragma once

// The race of a profile's endpoints for the first carrier slot: endpoint 0 at once, the
// next one every stagger (or at once after a failure while nothing else is in flight);
// the first that opens sessions wins.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"

#include <asio/awaitable.hpp>

#include <functional>
#include <vector>

namespace korvel::core::ports {

using CarrierSessions = std::vector<draxo::SessionPtr>;
using EndpointDialFunc =
    std::function<asio::awaitable<runtime::Result<CarrierSessions>>(runtime::CancelToken, int endpoint)>;

// With fewer than two endpoints, endpoint 0's dial. Otherwise the race: the winner's
// sessions, after `onWin` got its index; sessions of attempts that finish later are closed.
// A failed race answers the first terminal error, else the first error, else the token's.
asio::awaitable<runtime::Result<CarrierSessions>> raceCarrierEndpoints(runtime::Runtime& rt,
                                                                       runtime::CancelToken ctx, int count,
                                                                       time::Duration stagger, EndpointDialFunc dial,
                                                                       std::function<void(int)> onWin);

// Closes every session.
void closeCarrierSessions(const CarrierSessions& sessions);

}  // namespace korvel::core::ports
