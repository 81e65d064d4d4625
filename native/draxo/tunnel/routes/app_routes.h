#pragma once

// The per-application routes of a tunnel: normalised application ids (owner image paths,
// every "/" turned to "\" and lower-cased) to a route, "direct" or an exit service id of 1
// to 18 decimal digits. One set is parsed from the runner's JSON object and replaced as a
// whole; it keeps the flow-owner service, a short cache of the route found per flow source
// and the counters of what flows did with it.
//
//   auto routes = parseAppRoutes(R"({"c:\\apps\\x.exe":"direct"})", owners, clock);
//   std::string hint = (*routes)->hintFor(*flowSourceOf(id, false));   // "direct" or ""
//   (*routes)->forget(*flowSourceOf(id, false));                        // the flow ended
//
// Safe from any thread; the owner service is never called under the cache's lock.

#include "lib/netstack/ip/ip_address.h"
#include "lib/runtime/result.h"
#include "lib/time/clock.h"
#include "native/draxo/split/dial/app_route_dialer.h"
#include "native/draxo/tunnel/routes/flow_source.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvel::core::tunnel {

using split::AppDestination;
using split::AppRouteCounters;
using split::AppRouteDialer;

// Who owns a flow's source socket: (protocol 6 or 17, source address, source port,
// destination address, destination port) -> the owning program's ids joined by ",", best
// first; empty when no owner is found.
using OwnerResolver = std::function<std::string(int protocol, const netstack::IpAddress& source,
                                                std::uint16_t sourcePort, const netstack::IpAddress& destination,
                                                std::uint16_t destinationPort)>;

// How long the route found for a flow source is reused while its flow lives.
inline constexpr time::Duration ownerCacheTTL = std::chrono::seconds(5);
// Past this many cached flow sources the cache drops the stale ones (or, failing that, all).
inline constexpr std::size_t kRecentOwnersLimit = 4096;
inline constexpr std::size_t kMaxAppRoutes = 512;
inline constexpr std::size_t kMaxAppIdBytes = 1024;
// The largest route document read; the runner's own bound is well below it.
inline constexpr std::size_t kMaxAppRoutesText = 1 << 20;

class AppRoutes {
 public:
  AppRoutes(std::map<std::string, std::string> exits, OwnerResolver owner, const time::Clock& clock);

  // The route of the flow's owner: the cached answer while it is younger than
  // ownerCacheTTL, else the owner service's ids tried in order against the routes (a miss,
  // counted in `lookups`, and cached, an empty answer too).
  std::string hintFor(const FlowSource& source);
  // The flow of this source ended: its cached answer goes, so that a later socket on the
  // same port (another program's, perhaps) is looked up afresh.
  void forget(const FlowSource& source);

  // The route of one normalised or raw application id, or empty.
  std::string routeOf(std::string_view app) const;
  std::size_t size() const { return _exits.size(); }
  const std::shared_ptr<AppRouteCounters>& counters() const { return _counters; }
  // "apps=2 lookups=0 hinted=0 direct=0 fallback=0".
  std::string status() const;

 private:
  struct RecentOwner {
    std::string hint;
    time::MonoTime at{};
  };

  const std::map<std::string, std::string> _exits;
  const OwnerResolver _owner;
  const time::Clock& _clock;
  const std::shared_ptr<AppRouteCounters> _counters = std::make_shared<AppRouteCounters>();
  std::mutex _mu;
  std::unordered_map<FlowSource, RecentOwner, FlowSourceHash> _recent;  // under _mu
};

// The route set of the runner's text. No set (nullptr) and no error for a text that is
// empty or blank, exactly "{}" after trimming, an object without members, or when there is
// no owner service. Errors: "too many app routes" (more than 512 members), "invalid app
// route" (an id of 0 or more than 1024 bytes, a route that is neither "direct" nor an exit
// id, a value that is not a text, a document that is not an object, a text past
// kMaxAppRoutesText) and the strict reader's own errors unchanged.
runtime::Result<std::shared_ptr<AppRoutes>> parseAppRoutes(std::string_view text, OwnerResolver owner,
                                                           const time::Clock& clock);

// Every "/" to "\" and the whole lower-cased, as application ids are compared.
std::string normalizeOwner(std::string_view owner);

// "direct", or an exit service id: 1 to 18 decimal digits, the first not "0".
bool validAppRoute(std::string_view route);

}  // namespace korvel::core::tunnel
