/*
 * Turns an expiry and a clock reading into one of two warnings or an empty string, ruling out the
 * zero expiry before any comparison.
 */
#include "native/draxo/core/profile/profile_clock_hint.h"

#include "lib/time/rfc3339.h"

namespace korvel::core::draxo {
namespace {

std::string toSecond(time::WallTime t) { return time::formatRfc3339(std::chrono::floor<std::chrono::seconds>(t)); }

}  // namespace

std::string profileClockHint(time::WallTime expiresAt, time::WallTime now) {
  if (expiresAt == time::WallTime{}) return {};
  // Equality counts as expired, the same boundary at which VerifyProfile refuses a profile.
  if (expiresAt <= now) {
    return " -- the profile expired at " + toSecond(expiresAt) + " and this machine's clock reads " + toSecond(now) +
           "; check the system clock";
  }
  if (expiresAt > now + kClockBehindMargin) {
    return " -- the profile expires at " + toSecond(expiresAt) + ", more than a day after this machine's clock reads " +
           toSecond(now) + "; check the system clock";
  }
  return {};
}

}  // namespace korvel::core::draxo
