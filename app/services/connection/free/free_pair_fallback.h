#pragma once

// FreePairFallback: the free tier's second try after a free connect whose tunnel never came
// up on the chosen exit city, for users whose home country is "RU" or "IR": a pair route, an
// entry city at home (or a preferred foreign entry) chained to the same exit. It decides
// whether a failure qualifies, plans the pair from the saved free configuration and the free
// locations, runs one retry for the home screen, records the outcome, saves a pair that
// worked as the account's free configuration, and remembers a user's explicit choice of a
// single route so that an automatic fallback never saves over it. Static members only; the
// free page runs its own fallback with the same pieces.
//
//   std::optional<bool> taken = co_await FreePairFallback::retryOnHome(detail, stillMine, retry);
//   if (taken) return;   // the retry ran and *taken is whether it connected
//
// The only lasting state: the explicit single choice per owner, the preference
// "free_single_explicit_v1:" + owner holding the city id. Definitions: free_pair_fallback.cpp
// (planning, the retry, the choice, the record), free_pair_route.cpp (the pure readings:
// which failures qualify and which entry a pair takes). Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_location.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// One planned retry of the saved route as a pair.
struct FreePairPlan {
  // The exit city of the saved route.
  std::int64_t exitCityId = 0;
  // [entry city id, exit city id].
  std::vector<std::int64_t> cityIds;
  // The home-country policy of the saved domestic country.
  FreeDomesticPolicy policy;
  // The saved split rules, each copied.
  std::vector<json::Json> splitRules;
  // The saved route is a single city the user chose explicitly.
  bool explicitSingle = false;
};

class FreePairFallback {
 public:
  using Retry = std::function<toolkit::async::Future<bool>()>;

  static constexpr const char* kExplicitKeyPrefix = "free_single_explicit_v1:";
  static constexpr const char* kAttemptEvent = "free_connect_attempt";

  // With a tunnel failure and a plan while retryCurrent holds: pins the plan's route for the
  // next allocation, runs the retry, saves a pair that connected (unless the saved single
  // route was the user's explicit choice), records the attempt and answers whether it
  // connected. None when it did not retry. A retry that throws has the route unpinned and
  // the failure handed on, without a record.
  static toolkit::async::Future<std::optional<bool>> retryOnHome(const std::string& detail,
                                                                 std::function<bool()> retryCurrent, Retry connect);
  // The pair retry of the saved free configuration; none for a stale caller or account, a
  // failed call, a malformed configuration, a home country other than "RU" or "IR",
  // capabilities that are not ready or no usable entry. Never fails.
  static toolkit::async::Future<std::optional<FreePairPlan>> planFromSaved(std::function<bool()> retryCurrent);
  // [entry, exit] for a saved route of one or two cities, or none.
  static std::optional<std::vector<std::int64_t>> pairFor(const FreeVpnCapabilities& capabilities,
                                                          const std::vector<std::int64_t>& cityIds,
                                                          const std::string& domesticCountryCode,
                                                          const std::vector<FreeVpnLocation>& locations);
  // Whether the owner's explicit single choice is the city; false for an empty owner and on
  // a preference failure.
  static toolkit::async::Future<bool> isExplicitSingle(std::string owner, std::int64_t cityId);
  // An explicit single city is stored for the owner; any other choice removes it. Nothing
  // for an empty owner; preference failures are ignored.
  static toolkit::async::Future<void> rememberChoice(std::vector<std::int64_t> cityIds, bool explicitChoice,
                                                     std::string owner);
  // Saves the plan's pair as the account's free configuration; true when saved.
  static toolkit::async::Future<bool> persist(FreePairPlan plan);
  // Records "free_connect_attempt" for a pair fallback.
  static void track(const std::string& placement, bool connected, bool explicitSingle, bool persisted,
                    const std::string& after);
  // The failure code of a connect's failure text: the attempt facts' code, else the leading
  // lower-case token when it names a tunnel failure, else "other".
  static std::string reasonCode(std::string_view detail);
  // Whether the failure is one of the tunnel's own (never an allocation's "free_error:").
  static bool isTunnelFailure(const std::optional<std::string>& detail);
  static std::string _explicitKey(const std::string& owner) { return kExplicitKeyPrefix + owner; }
};

}  // namespace korvel::app
