#include "windows/vpn_bridge/draxo/connect/capture_routes.h"

#include <string>

#include "windows/vpn_bridge/routes/interface_routes.h"

namespace korvel::runner {

void ApplyCaptureRoutes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid adapter,
                        const IpHelperStep& runStep) {
  for (const std::string_view prefix : kCapturePrefixes) {
    routes::DeleteInterfaceRoute(ip, adapter, prefix, "");
    if (IsHalfDefaultPrefix(prefix)) routes::DeleteRoutesByPrefix(ip, prefix);
    runStep("route " + std::string(prefix), [&] { return routes::AddInterfaceRoute(ip, adapter, prefix, "", 1); });
  }
}

}  // namespace korvel::runner
