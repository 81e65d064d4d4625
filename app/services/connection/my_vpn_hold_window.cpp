// The rule of which connects reach the backend while the tunnel is away.

#include "app/services/connection/my_vpn.h"

namespace korvel::app {

bool MyVPN::connectNeedsApiInWindow(const ActiveService& service, VPNProtocolType kind, bool preEnrolled,
                                    bool userInitiated) {
  // A free connect first allocates its pair at the backend.
  if (service.isFree() && userInitiated) return true;
  // The Draxo driver enrols a device that is not enrolled yet.
  return kind == VPNProtocolType::korvelDraxo && !preEnrolled;
}

}  // namespace korvel::app
