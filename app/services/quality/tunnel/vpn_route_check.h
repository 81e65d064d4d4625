#pragma once

// VpnRouteCheck: whether the system's routes send traffic into the tunnel that just came up.
// A connect that owns its routes (the Draxo core and the Hysteria engine) waits for this
// verdict before it calls the tunnel up; a missing VPN network, a missing default route or a
// route that bypasses the tunnel means the tunnel carries nothing.
//
//   const bool enforced = VpnRouteCheck::enforcesEngine(MyVPN::holdEngineFor(kind));
//   VpnRouteVerdict v = co_await VpnRouteCheck::untilRouted(enforced, [&] { return mine(); });
//
// On this platform the runner owns every route and the app cannot read them: the verdict is
// unknown, at once.

#include <functional>
#include <string_view>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class VpnRouteVerdict { unknown, routed, noVpnNetwork, noDefaultRoute, bypassed };

inline std::string_view vpnRouteVerdictName(VpnRouteVerdict verdict) {
  switch (verdict) {
    case VpnRouteVerdict::routed: return "routed";
    case VpnRouteVerdict::noVpnNetwork: return "noVpnNetwork";
    case VpnRouteVerdict::noDefaultRoute: return "noDefaultRoute";
    case VpnRouteVerdict::bypassed: return "bypassed";
    case VpnRouteVerdict::unknown: break;
  }
  return "unknown";
}

// The verdicts under which a tunnel that came up carries none of the device's traffic.
inline bool vpnRoutesMissing(VpnRouteVerdict verdict) {
  return verdict == VpnRouteVerdict::noVpnNetwork || verdict == VpnRouteVerdict::noDefaultRoute ||
         verdict == VpnRouteVerdict::bypassed;
}

class VpnRouteCheck {
 public:
  // True for the engines whose routes the check looks at ("draxo", "hysteria").
  static bool enforcesEngine(std::string_view engine) { return engine == "draxo" || engine == "hysteria"; }
  // The verdict once the routes settled or the caller moved on; unknown at once here.
  static toolkit::async::Future<VpnRouteVerdict> untilRouted(bool enforced, std::function<bool()> isCurrent) {
    (void)enforced;
    (void)isCurrent;
    return toolkit::async::makeReadyFuture(VpnRouteVerdict::unknown);
  }
};

}  // namespace korvel::app
