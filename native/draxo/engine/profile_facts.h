#pragma once

// The identity facts of a running profile: what a renewed profile must keep for it to
// replace the running one without a new adapter.

#include <string>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::core::engine {

struct ProfileFacts {
  std::string DeviceID;
  std::string PublicKey;  // the credential's authorized-key line
  std::string TunnelIPv6;
  std::vector<std::string> Carriers;  // from the start's settings
  time::WallTime ExpiresAt{};
  std::string RoutingSHA256;

  friend bool operator==(const ProfileFacts&, const ProfileFacts&) = default;
};

// Whether `renewed` may replace `running` at `now`: the same non-empty device id, public
// key and tunnel IPv6 address, an expiry after `now` and not before the running one, and
// as many carriers as before, each one of the running carriers.
bool canReplace(const ProfileFacts& running, const ProfileFacts& renewed, time::WallTime now);

}  // namespace korvel::core::engine
