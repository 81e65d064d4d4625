#pragma once

// What a connect may do with a cached Draxo profile, and whether a profile still agrees
// with the backend's revision of its service. Pure functions.
//
//   switch (draxoVerdict(profile, keyId, owner, now)) { case DraxoCacheVerdict::enroll: ... }
//   if (!draxoProfileMatches(*profile, revision)) ...       // refresh the warm copy
//   if (draxoNeedsReconnect(*profile, revision)) ...        // the running tunnel must move

#include <optional>
#include <string>
#include <string_view>

#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "lib/time/clock.h"

namespace korvel::app {

enum class DraxoCacheVerdict { enroll, use, useAndRenew };

// A profile of another owner or device key, with no envelope, or expiring within 900 s
// gives enroll; one expiring within 7200 s useAndRenew; a later one use.
DraxoCacheVerdict draxoVerdict(const std::optional<DraxoCachedProfile>& profile, std::string_view keyId,
                               std::string_view owner, time::WallTime now);
// The same for the warm choice of a connect, which may run a profile down to 300 s.
DraxoCacheVerdict draxoWarmVerdict(const std::optional<DraxoCachedProfile>& profile, std::string_view keyId,
                                   std::string_view owner, time::WallTime now);

// Lease active, same device, host, IPv6, routing hash, and a host key that the revision
// names (an empty one never matches).
bool draxoProfileMatches(const DraxoCachedProfile& profile, const DraxoRevision& revision);
// Host, IPv6, host key or routing hash differ (device and lease do not count).
bool draxoNeedsReconnect(const DraxoCachedProfile& profile, const DraxoRevision& revision);

// A personal service's id: 1 to 19 decimal digits without a leading zero.
bool isPersonalDraxoService(std::string_view serviceId);

}  // namespace korvel::app
