#include "native/draxo/engine/profile_facts.h"

#include <algorithm>

namespace korvel::core::engine {

bool canReplace(const ProfileFacts& running, const ProfileFacts& renewed, time::WallTime now) {
  if (renewed.DeviceID.empty() || renewed.DeviceID != running.DeviceID) return false;
  if (renewed.PublicKey != running.PublicKey || renewed.TunnelIPv6 != running.TunnelIPv6) return false;
  if (renewed.ExpiresAt <= now || renewed.ExpiresAt < running.ExpiresAt) return false;
  if (renewed.Carriers.size() != running.Carriers.size()) return false;
  return std::all_of(renewed.Carriers.begin(), renewed.Carriers.end(), [&](const std::string& carrier) {
    return std::find(running.Carriers.begin(), running.Carriers.end(), carrier) != running.Carriers.end();
  });
}

}  // namespace korvel::core::engine
