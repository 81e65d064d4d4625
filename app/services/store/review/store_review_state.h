#pragma once

// What the store rating prompt remembers across runs, under the preference
// "store_review.state.v1" as one JSON object text: successful connects, the most traffic one
// session moved, the first success, the last failure, the last request and the last server
// refusal (milliseconds since the epoch), and the latest local dates with a success.
//
//   StoreReviewState state = StoreReviewState::fromText(prefs->getString(kStoreReviewStateKey));
//   state.recordSuccess(nowMs, "2026-03-05");
//   prefs->setString(kStoreReviewStateKey, state.toText());

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace korvel::app {

inline constexpr const char* kStoreReviewStateKey = "store_review.state.v1";
// A session that moved at least this much (20 MiB) counts as well used.
inline constexpr std::int64_t kStoreReviewSessionBytes = 20 * 1024 * 1024;
// At most this many success dates are kept when a connect succeeds.
inline constexpr std::size_t kStoreReviewDaysKept = 5;

struct StoreReviewState {
  std::int64_t successes = 0;
  std::int64_t maxSessionBytes = 0;
  std::optional<std::int64_t> firstSuccess;
  std::optional<std::int64_t> lastFailure;
  std::optional<std::int64_t> lastRequest;
  std::optional<std::int64_t> serverNo;
  // Local dates "YYYY-MM-DD".
  std::set<std::string> days;

  // The stored text, read through the bounded reader; anything unreadable leaves the empty
  // state's values (a count below 1, times not above 0, non-text dates).
  static StoreReviewState fromText(const std::optional<std::string>& text);
  // The keys in a fixed order; the optional ones only when set, the dates sorted.
  std::string toText() const;

  void recordSuccess(std::int64_t nowMs, const std::string& today);
  void recordFailure(std::int64_t nowMs);
  // A session's traffic: counts as a success seen on `today` (without trimming the dates).
  void recordTraffic(std::int64_t bytes, std::int64_t nowMs, const std::string& today);

  friend bool operator==(const StoreReviewState&, const StoreReviewState&) = default;
};

// "YYYY-MM-DD" of a local calendar date.
std::string storeReviewDay(int year, int month, int day);

}  // namespace korvel::app
