/*
 * Fills the page's state from the device's preferences and two backend calls. Everything is
 * gathered first and then set in a single rebuild, so the page never shows new services beside old
 * rules. A load that has been overtaken by a newer one, or whose scope no longer holds, leaves
 * without setting any results.
 */
#include "app/pages/settings/split_tunneling/rules/relay_rule_load.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/settings/split_tunneling/rules/local_relay_rules.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/server_settings/relay_routing_rule_calls.h"

namespace korvel::app {

using toolkit::async::Task;

Task<void> loadRelayRules(std::shared_ptr<SplitTunnelingPageState> page) {
  // With two loads running as 4 and 5, the first finds 5 in loadGeneration after its wait and
  // stops; load 5 clears `loading`.
  const int generation = ++page->loadGeneration;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  page->rebuild([&] {
    page->loading = true;
    page->loadError.reset();
  });

  Task<LocalRelayRulesRead> reading = readLocalRelayRulesState(scope.owner());
  const LocalRelayRulesRead local = co_await reading;
  if (!page->isCurrent(scope) || generation != page->loadGeneration) co_return;

  Task<DataOrFailure<ActiveServiceList>> listing =
      getActiveServices({.includeFree = true, .accountScope = scope});
  const DataOrFailure<ActiveServiceList> services = co_await listing;
  Task<DataOrFailure<std::vector<RelayRoutingRule>>> ruling = getRoutingRules({.accountScope = scope});
  const DataOrFailure<std::vector<RelayRoutingRule>> backendRules = co_await ruling;
  if (!page->isCurrent(scope) || generation != page->loadGeneration) co_return;

  std::optional<std::vector<RelayRoutingRule>> localRules;
  // Without the flag, or with no stored text, localRules stays empty and the backend's rules are
  // used.
  if (local.perDeviceOnly && local.raw && !local.raw->empty()) {
    localRules = SplitTunnelingPageState::decodeLocalRules(*local.raw);
  }
  page->rebuild([&] {
    page->perDeviceOnly = local.perDeviceOnly;
    page->services = services.isSuccess() ? *services.data() : ActiveServiceList{};
    if (localRules) {
      page->rules = *localRules;
    } else {
      page->rules = backendRules.isSuccess() ? *backendRules.data() : std::vector<RelayRoutingRule>{};
    }
    page->servicesFailed = !services.isSuccess();
    // A services failure takes precedence over a rules failure, and a rules failure counts only
    // when no local copy replaced those rules. A failure without a message still sets loadError,
    // to an empty string, which differs from no error.
    if (!services.isSuccess()) {
      page->loadError = services.message().value_or(std::string());
    } else if (!localRules && !backendRules.isSuccess()) {
      page->loadError = backendRules.message().value_or(std::string());
    } else {
      page->loadError.reset();
    }
    page->loading = false;
  });
}

}  // namespace korvel::app
