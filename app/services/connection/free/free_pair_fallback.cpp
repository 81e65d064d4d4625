// The pair fallback's work: planning the pair from the saved free configuration and the
// free locations, the home screen's one retry, saving a pair that worked, the user's
// explicit single choice and the attempt's record.

#include "app/services/connection/free/free_pair_fallback.h"

#include <exception>
#include <utility>

#include "app/services/analytics/free_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/free_tier/free_vpn_request.h"
#include "app/services/preferences/preferences.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr const char* kTag = "FREE";
// The actions as texts of their own: a literal turned into a temporary inside a co_await
// trips the compiler.
const std::string kConfig = "config";
const std::string kCapabilities = "capabilities";
const std::string kLocations = "locations";

// The saved configuration as the plan reads it.
struct SavedRoute {
  // Holds one or two ids once filled: the last is the exit, and the first of two is the entry.
  std::vector<std::int64_t> cityIds;
  std::string country;
  std::vector<json::Json> splitRules;
};

// Accepts the configuration as a whole or not at all, so planTask never works from a half-read
// route. For example {"city_ids": [3, 21], "domestic_country_code": "RU"} gives the cities 3 and
// 21 with no rules, while [3, "21"] gives nothing.
std::optional<SavedRoute> savedRouteOf(const json::Json& configuration) {
  if (!configuration.is_object()) return std::nullopt;
  SavedRoute route;
  auto ids = configuration.find("city_ids");
  // The emptiness test here is what lets planTask call front() and back() on the ids without
  // checking again.
  if (ids == configuration.end() || !ids->is_array() || ids->empty() || ids->size() > 2) return std::nullopt;
  for (const json::Json& id : *ids) {
    if (!id.is_number_integer()) return std::nullopt;
    route.cityIds.push_back(id.get<std::int64_t>());
  }
  auto country = configuration.find("domestic_country_code");
  if (country == configuration.end() || !country->is_string()) return std::nullopt;
  route.country = country->get<std::string>();
  // These are the two countries entryCodesFor has a list for; pairFor would answer none for
  // another one anyway, but stopping here spares the locations request.
  if (route.country != "RU" && route.country != "IR") return std::nullopt;
  auto rules = configuration.find("split_rules");
  // A missing "split_rules" means no rules, but a key that is present with null or another
  // non-array value rejects the whole configuration.
  if (rules != configuration.end()) {
    if (!rules->is_array()) return std::nullopt;
    for (const json::Json& rule : *rules) {
      if (!rule.is_object()) return std::nullopt;
      route.splitRules.push_back(rule);
    }
  }
  return route;
}

// Gathers the saved route, the capabilities and the locations, then lets pairFor choose the entry.
// Each group of awaits is followed by a check of current(), because the account or the caller's
// intent can change while the coroutine is suspended.
Task<std::optional<FreePairPlan>> planTask(std::function<bool()> retryCurrent) {
  // An empty retryCurrent counts as stale here, and this test must come first because calling an
  // empty std::function throws.
  if (!retryCurrent || !retryCurrent() || !MyAPI::auth()) co_return std::nullopt;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Captures copies of the scope and the callback, so the check stays usable across suspensions
  // and when handed to the requests.
  const std::function<bool()> current = [scope, retryCurrent] {
    return scope.isCurrent() && MyAPI::auth() && retryCurrent();
  };

  FreeVpnCapabilities capabilities;
  json::Json configuration;
  // With a recent snapshot at hand, the configuration and capabilities requests are both skipped;
  // only the locations are still fetched.
  if (std::optional<std::pair<FreeVpnCapabilities, json::Json>> recent = FreeVpnConnection::recentSavedSnapshot()) {
    capabilities = std::move(recent->first);
    configuration = std::move(recent->second);
  } else {
    const Task<DataOrFailure<json::Json>> configCall = freeVpnRequest(kConfig, scope, current);
    const Task<DataOrFailure<json::Json>> capsCall = freeVpnRequest(kCapabilities, scope, current);
    const DataOrFailure<json::Json> config = co_await configCall;
    const DataOrFailure<json::Json> caps = co_await capsCall;
    if (!current() || !config.isSuccess() || !caps.isSuccess() || !caps.data()) co_return std::nullopt;
    // A successful reply without data becomes an empty object, which savedRouteOf then turns down
    // for its missing "city_ids", so the plan ends as none.
    configuration = config.data() ? *config.data() : json::Json::object();
    capabilities = FreeVpnCapabilities::fromJson(*caps.data());
  }

  const std::optional<SavedRoute> saved = savedRouteOf(configuration);
  if (!saved) co_return std::nullopt;
  const std::optional<FreeDomesticPolicy> policy = capabilities.policyFor(saved->country);
  // The policy is needed beyond planning: persist sends its country code along with the pair, so a
  // country without a policy cannot be planned.
  if (!capabilities.ready() || !policy) co_return std::nullopt;

  const Task<DataOrFailure<json::Json>> locationsCall = freeVpnRequest(kLocations, scope, current);
  bool explicitSingle = false;
  // Only a one-city route can be an explicit single. For the saved cities {21} the owner's stored
  // choice is compared with 21; for {3, 21} the flag stays false and a pair that connects may be
  // saved.
  if (saved->cityIds.size() == 1) {
    const Future<bool> explicitRead = FreePairFallback::isExplicitSingle(scope.owner(), saved->cityIds.front());
    explicitSingle = co_await explicitRead;
  }
  const DataOrFailure<json::Json> places = co_await locationsCall;
  if (!current() || !places.isSuccess() || !places.data()) co_return std::nullopt;
  const json::Json& data = *places.data();
  const std::vector<FreeVpnLocation> locations = FreeVpnLocation::listFromJson(
      data.is_object() && data.contains("locations") ? data["locations"] : json::Json(), MyAPI::languageCode());

  std::optional<std::vector<std::int64_t>> pair =
      FreePairFallback::pairFor(capabilities, saved->cityIds, saved->country, locations);
  if (!pair) co_return std::nullopt;
  // pairFor also takes the last saved city as the exit, so exitCityId equals the second entry of
  // cityIds.
  co_return FreePairPlan{.exitCityId = saved->cityIds.back(),
                         .cityIds = std::move(*pair),
                         .policy = *policy,
                         .splitRules = saved->splitRules,
                         .explicitSingle = explicitSingle};
}

// Planning never fails: whatever goes wrong gives no plan.
Task<std::optional<FreePairPlan>> safePlanTask(std::function<bool()> retryCurrent) {
  // Declared outside the try block so that the result outlives it and the function has one way out
  // for success and failure.
  std::optional<FreePairPlan> plan;
  try {
    const Task<std::optional<FreePairPlan>> planning = planTask(std::move(retryCurrent));
    plan = co_await planning;
  } catch (...) {
    log::debug(kTag, "pair fallback not planned: " + toolkit::async::describe(std::current_exception()));
    plan.reset();
  }
  co_return plan;
}

// Three answers must be kept apart: none means no retry was made, false means the retry ran and
// did not connect, true means it connected.
Task<std::optional<bool>> retryTask(std::string detail, std::function<bool()> retryCurrent,
                                    FreePairFallback::Retry connect) {
  if (!FreePairFallback::isTunnelFailure(detail)) co_return std::nullopt;
  // retryCurrent is passed as a copy, not moved, because it is called again once the plan is
  // there.
  const Future<std::optional<FreePairPlan>> planning = FreePairFallback::planFromSaved(retryCurrent);
  const std::optional<FreePairPlan> plan = co_await planning;
  if (!plan || !retryCurrent()) co_return std::nullopt;

  // The pin is shared state of FreeVpnConnection rather than an argument of connect, so it is set
  // right before the call and has to be taken back right after it.
  FreeVpnConnection::useRouteOnNextAllocate(plan->cityIds, plan->exitCityId);
  bool connected = false;
  std::exception_ptr failure;
  // The exception is held instead of escaping at once, so that the route override is cleared on
  // this path too before the failure is rethrown.
  try {
    const Future<bool> connecting = connect();
    connected = co_await connecting;
  } catch (...) {
    failure = std::current_exception();
  }
  // At most the one allocation of this retry sees the pair.
  FreeVpnConnection::clearRouteOverride();
  if (failure) std::rethrow_exception(failure);

  bool persisted = false;
  // A pair that worked for an explicit single is used for this connection only; the saved single
  // city stays as the user chose it.
  if (connected && !plan->explicitSingle) {
    const Future<bool> saving = FreePairFallback::persist(*plan);
    persisted = co_await saving;
  }
  // The last argument describes the failure that led to the retry, not the retry's own outcome,
  // which is in connected.
  FreePairFallback::track("home", connected, plan->explicitSingle, persisted, FreePairFallback::reasonCode(detail));
  co_return connected;
}

// One scope serves both steps: it guards the save and names the owner whose explicit choice is
// dropped, so both concern the same account. The choice is touched only after a successful save.
Task<bool> persistTask(FreePairPlan plan) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const Future<bool> saving =
      FreeVpnConnection::saveConfiguration(plan.cityIds, plan.policy, plan.splitRules, scope,
                                           [scope] { return scope.isCurrent() && MyAPI::auth(); });
  const bool saved = co_await saving;
  if (saved) {
    // A pair replaces the explicit single choice.
    const Future<void> remembering = FreePairFallback::rememberChoice(plan.cityIds, true, scope.owner());
    co_await remembering;
  }
  co_return saved;
}

// The stored id must equal the one asked about: with 21 stored, asking for 9 answers false, so a
// choice made for one city does not protect another.
Task<bool> isExplicitTask(std::string owner, std::int64_t cityId) {
  if (owner.empty()) co_return false;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs->getInt(FreePairFallback::_explicitKey(owner)) == cityId;
  } catch (...) {
    co_return false;
  }
}

// There is one slot per owner. {21} with explicitChoice true stores 21; {21} with false, or {3,
// 21} with either value, removes what was stored.
Task<> rememberTask(std::vector<std::int64_t> cityIds, bool explicitChoice, std::string owner) {
  if (owner.empty()) co_return;
  try {
    const std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (cityIds.size() == 1 && explicitChoice) {
      const Future<bool> written = prefs->setInt(FreePairFallback::_explicitKey(owner), cityIds.front());
      (void)co_await written;
    } else {
      const Future<bool> removed = prefs->remove(FreePairFallback::_explicitKey(owner));
      (void)co_await removed;
    }
  } catch (...) {
    // A choice that cannot be kept is simply not remembered.
  }
}

}  // namespace

// detail arrives by reference but retryTask takes it by value, so the coroutine keeps its own text
// after the caller's string is gone.
Future<std::optional<bool>> FreePairFallback::retryOnHome(const std::string& detail, std::function<bool()> retryCurrent,
                                                          Retry connect) {
  return retryTask(detail, std::move(retryCurrent), std::move(connect)).future();
}

Future<std::optional<FreePairPlan>> FreePairFallback::planFromSaved(std::function<bool()> retryCurrent) {
  return safePlanTask(std::move(retryCurrent)).future();
}

Future<bool> FreePairFallback::isExplicitSingle(std::string owner, std::int64_t cityId) {
  return isExplicitTask(std::move(owner), cityId).future();
}

Future<void> FreePairFallback::rememberChoice(std::vector<std::int64_t> cityIds, bool explicitChoice,
                                              std::string owner) {
  return rememberTask(std::move(cityIds), explicitChoice, std::move(owner)).future();
}

Future<bool> FreePairFallback::persist(FreePairPlan plan) { return persistTask(std::move(plan)).future(); }

void FreePairFallback::track(const std::string& placement, bool connected, bool explicitSingle, bool persisted,
                             const std::string& after) {
  // "route_points" can be fixed at 2 because a fallback plan is an entry and an exit.
  FreeAnalytics::track(kAttemptEvent, json::Json{{"placement", placement},
                                                 {"route_points", 2},
                                                 {"auto_pair_fallback", true},
                                                 {"outcome", connected ? "connected" : "failed"},
                                                 {"persisted", persisted},
                                                 {"explicit_single", explicitSingle},
                                                 {"after", after}});
}

}  // namespace korvel::app
