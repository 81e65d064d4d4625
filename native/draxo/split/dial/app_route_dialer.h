#pragma once

// The tunnel's dialer when it decides per destination (direct, through the tunnel, refused):
// it takes a flow together with the application route found for it, honours the route where
// it can and counts what it did in the route set's counters. The tunnel hands a flow here
// only when its owning application has a route; every other flow goes through the ordinary
// dial.
//

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/result.h"

#include <asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel::core::split {

// What the flows of one route set did; only ever incremented, from any task.
struct AppRouteCounters {
  std::atomic<std::uint64_t> lookups{0};   // owner look-ups made (cache misses)
  std::atomic<std::uint64_t> hinted{0};    // flows opened through an exit hint
  std::atomic<std::uint64_t> direct{0};    // flows opened direct because of a route
  std::atomic<std::uint64_t> fallback{0};  // flows whose route could not be honoured
};

// The route of one flow: "direct" or an exit service id, and the counters of the route set
// it came from (never null when the tunnel hands it over).
struct AppDestination {
  std::string dest;
  std::shared_ptr<AppRouteCounters> apps;
};

class AppRouteDialer {
 public:
  virtual ~AppRouteDialer() = default;
  // Dials (network, "host:port") for a flow whose application routes it to `route.dest`.
  // "direct" goes out on the physical network or fails, with no fallback; an exit id is
  // opened through the carriers with the hint, and when they cannot honour it the flow
  // takes the ordinary way and counts as a fallback.
  virtual asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialAppRoute(runtime::CancelToken token,
                                                                                        std::string network,
                                                                                        std::string address,
                                                                                        AppDestination route) = 0;
};

}  // namespace korvel::core::split
