#include "native/draxo/winpolicy/can_replace.h"

#include <algorithm>

namespace korvel::core::winpolicy {

namespace {

// The same carriers in any order, each as often: sorted copies compare equal. (Equal counts
// with "each of next is one of current" alone would let {a, a} replace {a, b}.)
bool sameCarriers(std::vector<std::string> current, std::vector<std::string> next) {
  if (current.size() != next.size()) return false;
  std::sort(current.begin(), current.end());
  std::sort(next.begin(), next.end());
  return current == next;
}

}  // namespace

bool CanReplace(const Profile& current, const Profile& next, time::WallTime now) {
  if (next.DeviceID.empty() || next.DeviceID != current.DeviceID) return false;
  if (next.PublicKey != current.PublicKey) return false;
  if (next.TunnelIPv6 != current.TunnelIPv6) return false;
  if (!(next.ExpiresAt > now)) return false;
  if (next.ExpiresAt < current.ExpiresAt) return false;
  return sameCarriers(current.Carriers, next.Carriers);
}

}  // namespace korvel::core::winpolicy
