/*
 * Checks the stored state against fixed limits and returns the first reason that applies. One
 * session of 20 MiB skips the usage rules but none of the time windows.
 */
#include "app/services/store/review/store_review_blocker.h"

namespace korvel::app {
namespace {

constexpr std::int64_t kHourMs = 3600LL * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

constexpr std::int64_t kMinSuccesses = 3;
constexpr std::size_t kMinDays = 2;
constexpr std::int64_t kFirstSuccessAgeMs = 72 * kHourMs;
constexpr std::int64_t kCooldownMs = 120 * kDayMs;
constexpr std::int64_t kRecentFailureMs = kHourMs;
constexpr std::int64_t kServerNoMs = 7 * kDayMs;

// Less than `span` ago; a time ahead of now counts as well.
bool within(const std::optional<std::int64_t>& at, std::int64_t span, std::int64_t nowMs) {
  // An age of exactly `span` is outside: a failure 3,600,000 ms old no longer blocks. An unset
  // time is never within.
  return at && nowMs - *at < span;
}

}  // namespace

std::optional<std::string> storeReviewBlocker(const StoreReviewState& state, std::int64_t nowMs) {
  if (state.maxSessionBytes < kStoreReviewSessionBytes) {
    if (state.successes < kMinSuccesses) return "few_connections";
    if (state.days.size() < kMinDays) return "few_days";
    // The separate null test is needed because within() is false for an unset time, which would
    // pass as old enough.
    if (!state.firstSuccess || within(state.firstSuccess, kFirstSuccessAgeMs, nowMs)) return "too_early";
  }
  if (within(state.lastRequest, kCooldownMs, nowMs)) return "cooldown";
  if (within(state.lastFailure, kRecentFailureMs, nowMs)) return "recent_failure";
  if (within(state.serverNo, kServerNoMs, nowMs)) return "server_no";
  return std::nullopt;
}

}  // namespace korvel::app
