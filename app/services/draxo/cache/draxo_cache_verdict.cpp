/*
 * Turns a cached profile and a given time into one of three verdicts, and compares a profile with
 * a backend revision field by field. Both public verdict functions go through verdictWithin and
 * differ only in the least remaining life they accept, so the identity tests are the same for
 * both. No clock is read and no state is kept; the caller passes the time in.
 */
#include "app/services/draxo/cache/draxo_cache_verdict.h"

#include <chrono>

namespace korvel::app {
namespace {

using std::chrono::seconds;

DraxoCacheVerdict verdictWithin(const std::optional<DraxoCachedProfile>& profile, std::string_view keyId,
                                std::string_view owner, time::WallTime now, seconds least) {
  if (!profile || profile->owner != owner || profile->keyId != keyId || profile->envelope.empty()) {
    return DraxoCacheVerdict::enroll;
  }
  // An expired profile has a negative remainder and so also enrolls. With least at 900 s, 900 s
  // left gives enroll, 901 s and 7200 s give useAndRenew, and 7201 s gives use.
  const time::Duration remaining = profile->expiresAt - now;
  if (remaining <= least) return DraxoCacheVerdict::enroll;
  return remaining > seconds(7200) ? DraxoCacheVerdict::use : DraxoCacheVerdict::useAndRenew;
}

}  // namespace

DraxoCacheVerdict draxoVerdict(const std::optional<DraxoCachedProfile>& profile, std::string_view keyId,
                               std::string_view owner, time::WallTime now) {
  return verdictWithin(profile, keyId, owner, now, seconds(900));
}

DraxoCacheVerdict draxoWarmVerdict(const std::optional<DraxoCachedProfile>& profile, std::string_view keyId,
                                   std::string_view owner, time::WallTime now) {
  return verdictWithin(profile, keyId, owner, now, seconds(300));
}

bool draxoProfileMatches(const DraxoCachedProfile& profile, const DraxoRevision& revision) {
  return revision.leaseActive && profile.deviceId == revision.deviceId && profile.host == revision.host &&
         profile.ipv6 == revision.ipv6 && !revision.hostKey.empty() && profile.hostKey == revision.hostKey &&
         profile.routingSha256 == revision.routingSha256;
}

// Not the negation of draxoProfileMatches: an ended lease, another device or a host key empty on
// both sides fails the match but asks for no reconnect.
bool draxoNeedsReconnect(const DraxoCachedProfile& profile, const DraxoRevision& revision) {
  return profile.host != revision.host || profile.ipv6 != revision.ipv6 || profile.hostKey != revision.hostKey ||
         profile.routingSha256 != revision.routingSha256;
}

bool isPersonalDraxoService(std::string_view serviceId) {
  // The empty test comes first because serviceId[0] is read after it. The first-digit range
  // refuses "0" and "01".
  if (serviceId.empty() || serviceId.size() > 19 || serviceId[0] < '1' || serviceId[0] > '9') return false;
  for (const char c : serviceId) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace korvel::app
