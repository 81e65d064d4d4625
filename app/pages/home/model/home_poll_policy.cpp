/*
 * Paces the home page's polling with two remembered instants and converts the client policy's
 * seconds into whole ticks. Asking either question can itself move the stored instant, so a second
 * call with the same arguments may answer differently.
 */
#include "app/pages/home/model/home_poll_policy.h"

#include "app/services/polling/client_poll_policy.h"

namespace korvel::app {

namespace {
constexpr std::int64_t kTickSeconds = 5;
}

bool HomePollPolicy::provisioningFast(const std::set<std::string>& unconfiguredIds, time::MonoTime now) {
  if (unconfiguredIds.empty()) {
    _provisioningIds.clear();
    _provisioningSince.reset();
    return false;
  }
  if (!_provisioningSince || unconfiguredIds != _provisioningIds) {
    _provisioningIds = unconfiguredIds;
    _provisioningSince = now;
  }
  return now - *_provisioningSince < kProvisioningFastWindow;
}

bool HomePollPolicy::suspendedDue(time::MonoTime now) {
  if (_suspendedStamp && now - *_suspendedStamp < kSuspendedInterval) return false;
  _suspendedStamp = now;
  return true;
}

int servicesPollTicks(bool appInactive) {
  const std::int64_t seconds =
      (appInactive ? ClientPollPolicy::servicesPollInactive() : ClientPollPolicy::servicesPoll()).count();
  // Adding 4 before the integer division rounds up: 12 s gives 16 / 5 = 3 ticks, 10 s gives 14 / 5
  // = 2.
  return static_cast<int>((seconds + kTickSeconds - 1) / kTickSeconds);
}

int servicesPollJitterBound(int ticks) {
  if (ticks <= 0) return 0;
  return static_cast<int>(static_cast<std::int64_t>(ticks) * ClientPollPolicy::value("jitter_pct") / 100);
}

}  // namespace korvel::app
