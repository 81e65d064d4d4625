/*
 * Makes and removes the capture routes by walking one prefix list, with the interface route
 * functions doing the work.
 */
#include "windows/vpn_bridge/routes/capture_routes.h"

#include <string>

#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner {

void ApplyCaptureRoutes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid adapter,
                        const IpHelperStep& runStep, CaptureRoutesOnAdapter onAdapter) {
  for (const std::string_view prefix : kCapturePrefixes) {
    if (onAdapter == CaptureRoutesOnAdapter::renew) {
      // Creating over an existing route counts as success but leaves its old metric, hence the
      // deletion first.
      routes::DeleteInterfaceRoute(ip, adapter, prefix, "");
      if (IsHalfDefaultPrefix(prefix)) routes::DeleteRoutesByPrefix(ip, prefix);
    }
    runStep("route " + std::string(prefix), [&] { return routes::AddInterfaceRoute(ip, adapter, prefix, "", 1); });
  }
}

bool DeleteCaptureRoutes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid adapter) {
  bool ok = true;
  for (const std::string_view prefix : kCapturePrefixes) {
    // A failure is remembered, not returned at once, so the remaining prefixes are still tried.
    if (routes::DeleteInterfaceRoute(ip, adapter, prefix, "") != 0) ok = false;
    if (IsHalfDefaultPrefix(prefix)) routes::DeleteRoutesByPrefix(ip, prefix);
  }
  return ok;
}

}  // namespace korvel::runner
