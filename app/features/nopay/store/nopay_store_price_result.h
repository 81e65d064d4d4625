#pragma once

// NopayStorePriceResult: where a store price lookup stands — still loading (skeleton), the
// prices remembered from an earlier lookup (cached), the store's own (fresh), or none to be
// had (missing) — with the prices of one service and of a pair as the store formats them.
//
//   if (result.state == NopayPriceState::skeleton) showLoading();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayPriceState { fresh, cached, skeleton, missing };

// "fresh", "cached", "skeleton", "missing".
std::string_view wireName(NopayPriceState state);

struct NopayStorePriceResult {
  NopayPriceState state = NopayPriceState::skeleton;
  std::optional<std::string> one;
  std::optional<std::string> pair;
  bool trialAvailable = false;
  // Milliseconds since the lookup began, or the delay that produced the result.
  std::int64_t ms = 0;

  friend bool operator==(const NopayStorePriceResult&, const NopayStorePriceResult&) = default;
};

// The prices the store gave last time, as remembered in the preferences.
struct NopayCachedStorePrices {
  std::optional<std::string> one;
  std::optional<std::string> pair;

  friend bool operator==(const NopayCachedStorePrices&, const NopayCachedStorePrices&) = default;
};

}  // namespace korvel::app
