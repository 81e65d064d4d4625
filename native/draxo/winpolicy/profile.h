#pragma once

#include <string>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::core::winpolicy {

// The facts of a verified profile that decide whether a renewal may replace it in place.
struct Profile {
  std::string DeviceID;
  std::string PublicKey;
  std::string TunnelIPv6;
  std::vector<std::string> Carriers;  // the carrier addresses derived from the endpoints
  time::WallTime ExpiresAt{};
  std::string RoutingSHA256;          // not compared: a change restarts the tunnel instead
};

}  // namespace korvel::core::winpolicy
