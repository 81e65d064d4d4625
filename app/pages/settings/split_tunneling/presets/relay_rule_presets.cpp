/*
 * Applies ready-made sets of routing rules to the page and answers which destination a preset
 * should get. The entry points settle the preset and its destination, and perDeviceOnly then
 * decides the path: applyLocally() edits a copy of the list and saves it as a whole, while
 * applyOnBackend() sends one call per target and reloads. Both treat rules that go through the
 * relay apart from the rest. Each flow captures an account scope at its start and checks it after
 * waiting, so a result never lands on a page that has moved to another account.
 */
#include "app/pages/settings/split_tunneling/presets/relay_rule_presets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/pages/settings/location_split/one_click/one_click_presets.h"
#include "app/pages/settings/split_tunneling/rules/relay_rule_edits.h"
#include "app/pages/settings/split_tunneling/rules/relay_rule_load.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/server_settings/relay_routing_rule_calls.h"
#include "app/services/split_exits/split_tunnel_presets.h"
#include "app/services/split_tunnel/validation/relay_rule_validation.h"
#include "app/widgets/relay_rules/preset_dialog.h"
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The destination type and id a preset gives its rules: direct carries no id.
struct PresetDestination {
  RelayRuleDestinationType type = RelayRuleDestinationType::direct;
  std::optional<std::string> serviceId;

  // No id means direct, so an absent service is a valid choice here and not an error.
  static PresetDestination of(const std::optional<std::string>& id) {
    if (!id) return {};
    return {.type = RelayRuleDestinationType::service, .serviceId = id};
  }
  // Whether a rule already goes where this destination sends it.
  bool matches(const RelayRoutingRule& rule) const {
    // For direct only the type counts, and a service id left on the rule is ignored. For a service
    // both must agree: a rule to service A does not match a destination of service B and will be
    // updated.
    if (type == RelayRuleDestinationType::direct) return rule.destinationType == RelayRuleDestinationType::direct;
    return rule.destinationType == RelayRuleDestinationType::service && rule.destinationServiceId == serviceId;
  }
  const char* eventName() const { return type == RelayRuleDestinationType::direct ? "direct" : "service"; }
};

// Direct and service rules both count as site rules; only relay rules do not. The searches below
// use this so that a relay rule is never redirected without being noticed.
bool isSiteRule(const RelayRoutingRule& rule) { return rule.destinationType != RelayRuleDestinationType::relay; }

// Works on its own copy and changes the destination alone, so the rule keeps its id, target and
// action.
RelayRoutingRule redirected(RelayRoutingRule rule, const PresetDestination& to) {
  rule.destinationType = to.type;
  rule.destinationServiceId = to.serviceId;
  return rule;
}

// Service and rule id come from the existing rule, so the call changes that rule instead of making
// one for the page's own service. The action is set to direct even where the rule had another,
// since the destination now decides the route.
RelayRoutingRuleArgs updateOf(const RelayRoutingRule& rule, const PresetDestination& to, const AccountRequestScope& scope) {
  return {.serviceId = rule.serviceId,
          .ruleId = rule.id,
          .target = rule.target,
          .targetType = rule.targetType,
          .action = RelayRuleAction::direct,
          .destinationType = to.type,
          .destinationServiceId = to.serviceId,
          .accountScope = scope};
}

void showPresetApplied(SplitTunnelingPageState& page) {
  page.showSnackBar(page.text("split_tunnel_preset_applied"), "info", "split_preset_applied");
}

// The new list is built on the side, written, and only then shown. If writing fails, the page
// keeps the rules it had, and screen and storage stay equal.
Task<void> applyLocally(std::shared_ptr<SplitTunnelingPageState> page, SplitTunnelPreset preset, std::string own,
                        PresetDestination to, AccountRequestScope scope) {
  std::vector<RelayRoutingRule> list = page->rules;
  // The clock is read once and counted up for each new rule, because a loop can add several within
  // one microsecond. Starting at 1000, three new rules get ids from 1000, 1001 and 1002.
  long long next = SplitTunnelingPageState::nowMicros();
  for (const std::string& target : preset.targets) {
    const RelayRuleValidation valid = RelayRoutingRuleValidator::validate(target);
    // A target the validator rejects is left out, and the rest of the preset still applies.
    if (!valid.isValid || !valid.normalized || !valid.targetType) continue;
    // The search runs over the growing list, so a target listed twice finds the rule added the
    // first time. A relay rule for the same target is passed over and stays; the preset's rule is
    // then added beside it.
    const auto found = std::find_if(list.begin(), list.end(), [&](const RelayRoutingRule& rule) {
      return isSiteRule(rule) && RelayRoutingRuleValidator::sameTarget(rule.target, *valid.normalized);
    });
    if (found == list.end()) {
      list.push_back({.id = SplitTunnelingPageState::localRuleId(next++),
                      .serviceId = own,
                      .target = *valid.normalized,
                      .targetType = *valid.targetType,
                      .action = RelayRuleAction::direct,
                      .destinationType = to.type,
                      .destinationServiceId = to.serviceId});
    } else {
      *found = redirected(*found, to);
    }
  }
  Task<bool> writing = persistLocalRelayRules(page, list, scope.owner());
  const bool written = co_await writing;
  // The write may have finished after the page changed hands. The saved rules stay, but this page
  // is neither redrawn nor told.
  if (!written || !page->isCurrent(scope)) co_return;
  page->rebuild([&] { page->rules = std::move(list); });
  showPresetApplied(*page);
}

// Goes through the targets one at a time, waiting for each call, since some of them need an answer
// from the user. A failed call does not stop the loop: the error is kept for the end and the
// remaining targets are still tried.
Task<void> applyOnBackend(std::shared_ptr<SplitTunnelingPageState> page, SplitTunnelPreset preset, std::string own,
                          PresetDestination to, AccountRequestScope scope) {
  int changed = 0;
  int skipped = 0;
  std::optional<std::string> firstError;
  // A snapshot, because the iterators found below are used across suspensions. Iterators into
  // page->rules would dangle as soon as a rebuild replaced that list.
  const std::vector<RelayRoutingRule> onScreen = page->rules;
  // Only the first failure is kept. An empty string records a failure without a message, which is
  // different from no failure at all, and is turned into the general error text at the end.
  const auto count = [&](const DataOrFailure<RelayRoutingRule>& result) {
    if (result.isSuccess()) {
      ++changed;
    } else if (!firstError) {
      firstError = result.message().value_or(std::string());
    }
  };

  for (const std::string& target : preset.targets) {
    // Asks about the account session, not the page: updates and additions go on after the user
    // leaves the page, but stop once the session changes. Changes made up to then remain.
    if (!scope.isCurrentNativeSession()) co_return;
    const RelayRuleValidation valid = RelayRoutingRuleValidator::validate(target);
    if (!valid.isValid || !valid.normalized || !valid.targetType) continue;
    const std::string& normalized = *valid.normalized;

    // A site rule takes precedence over a relay rule for the same target: when one exists, the
    // relay rule is not looked at and the user is not asked.
    const auto site = std::find_if(onScreen.begin(), onScreen.end(), [&](const RelayRoutingRule& rule) {
      return isSiteRule(rule) && RelayRoutingRuleValidator::sameTarget(rule.target, normalized);
    });
    if (site != onScreen.end()) {
      // Already going there, so no call is made and the target does not add to the count of
      // changes.
      if (to.matches(*site)) continue;
      Task<DataOrFailure<RelayRoutingRule>> updating = updateRelayRoutingRule(updateOf(*site, to, scope));
      count(co_await updating);
      continue;
    }

    // Reached only when no site rule covers the target. If there is no relay rule either, the
    // target is new and is added under the page's own service.
    const auto relay = std::find_if(onScreen.begin(), onScreen.end(), [&](const RelayRoutingRule& rule) {
      return !isSiteRule(rule) && rule.target == normalized;
    });
    if (relay == onScreen.end()) {
      Task<DataOrFailure<RelayRoutingRule>> adding = addRelayRoutingRule({.serviceId = own,
                                                                          .target = normalized,
                                                                          .targetType = *valid.targetType,
                                                                          .action = RelayRuleAction::direct,
                                                                          .destinationType = to.type,
                                                                          .destinationServiceId = to.serviceId,
                                                                          .accountScope = scope});
      count(co_await adding);
      continue;
    }
    // The target goes through the relay today: the preset overwrites that only when the user
    // agrees. Nobody can be asked once the page is gone, so the action ends there.
    if (!page->isCurrent(scope)) co_return;
    Future<bool> asking = confirmRelayRuleOverwrite(page->context(), relay->target);
    const bool overwrite = co_await asking;
    // A refusal concerns this target alone; it is counted for the closing note and the next target
    // follows.
    if (!overwrite) {
      ++skipped;
      continue;
    }
    Task<DataOrFailure<RelayRoutingRule>> updating = updateRelayRoutingRule(updateOf(*relay, to, scope));
    count(co_await updating);
  }

  // Reported before the page check, so the event is sent even if the page has closed meanwhile.
  // Its count holds the successful calls only.
  AppActionEvents::splitRule("preset_applied",
                             {.serviceId = own, .destination = std::string(to.eventName()), .presetId = preset.id,
                              .count = changed});
  if (!page->isCurrent(scope)) co_return;
  // The page still shows the rules from before the loop, so they are loaded again, also after
  // failures, since some calls may have succeeded.
  Task<void> reloading = loadRelayRules(page);
  co_await reloading;
  if (!page->isCurrent(scope)) co_return;
  // An error outranks skips. With five targets of which one failed and one was refused, only the
  // error is shown; with no failure and one refusal, the note names one skipped target.
  if (firstError) {
    page->showSnackBar(firstError->empty() ? page->text("unexpected_error") : *firstError, "error", "split_preset_failed");
  } else if (skipped == 0) {
    showPresetApplied(*page);
  } else {
    page->showSnackBar(page->text("split_tunnel_preset_applied_with_skips", {{"count", std::to_string(skipped)}}),
                       "info", "split_preset_applied");
  }
}

}  // namespace

Task<void> applyRelayPreset(std::shared_ptr<SplitTunnelingPageState> page) {
  const std::optional<std::string> own = page->ownServiceId();
  if (!own) co_return;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  // A raw pointer is enough here: the page parameter lives in this coroutine's frame and keeps the
  // state alive while the dialog is awaited.
  SplitTunnelingPageState* labels = page.get();
  Future<std::optional<PresetApplyResult>> asking = showPresetDialog(
      page->context(), {.destinations = page->availableDestinations(*own),
                        .labelOf = [labels](const ActiveService& service) { return labels->serviceLabel(service); }});
  const std::optional<PresetApplyResult> chosen = co_await asking;
  // Covers both a dismissed dialog and a page that changed while it was open.
  if (!chosen || !page->isCurrent(scope)) co_return;
  Task<void> applying = applyRelayPresetWithDestination(page, chosen->presetId, chosen->destinationServiceId);
  co_await applying;
}

// Preset id and destination are taken by value, so they stay valid across suspensions whatever the
// caller does with its own strings. An absent destination applies the preset as direct.
Task<void> applyRelayPresetWithDestination(std::shared_ptr<SplitTunnelingPageState> page, std::string presetId,
                                           std::optional<std::string> destinationServiceId) {
  const std::optional<std::string> own = page->ownServiceId();
  if (!own) co_return;
  // An unknown id or a page without its own service ends quietly, with no note to the user.
  const SplitTunnelPreset* found = findSplitTunnelPreset(presetId);
  if (!found) co_return;
  const SplitTunnelPreset preset = *found;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  const PresetDestination to = PresetDestination::of(destinationServiceId);
  // Only the chosen branch is evaluated, so just one of the two tasks is ever created.
  Task<void> applying = page->perDeviceOnly ? applyLocally(page, preset, *own, to, scope)
                                            : applyOnBackend(page, preset, *own, to, scope);
  co_await applying;
}

// One direct rule for one of the preset's targets is enough to count as active; the whole set need
// not be present. A rule for the same target that goes to a service or the relay does not count.
bool isRuDirectPresetActive(const SplitTunnelingPageState& page) {
  const SplitTunnelPreset* preset = findSplitTunnelPreset(kRelayRuDirectPresetId);
  if (!preset) return false;
  return std::any_of(page.rules.begin(), page.rules.end(), [&](const RelayRoutingRule& rule) {
    return rule.destinationType == RelayRuleDestinationType::direct &&
           std::find(preset->targets.begin(), preset->targets.end(), rule.target) != preset->targets.end();
  });
}

Task<void> toggleRuDirectPreset(std::shared_ptr<SplitTunnelingPageState> page) {
  if (!page->ownServiceId()) co_return;
  const SplitTunnelPreset* preset = findSplitTunnelPreset(kRelayRuDirectPresetId);
  if (!preset) co_return;
  // Switching off exists only for rules kept on the device. For every other case the function
  // continues to the apply step at the end.
  if (page->perDeviceOnly && isRuDirectPresetActive(*page)) {
    const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
    std::vector<RelayRoutingRule> list = page->rules;
    // Uses the same test as isRuDirectPresetActive(), so after the removal the preset reads as
    // inactive. Rules are chosen by destination and target, not by origin: a direct rule the user
    // made for a listed target goes too, while one sent to a service stays.
    std::erase_if(list, [&](const RelayRoutingRule& rule) {
      return rule.destinationType == RelayRuleDestinationType::direct &&
             std::find(preset->targets.begin(), preset->targets.end(), rule.target) != preset->targets.end();
    });
    Task<bool> writing = persistLocalRelayRules(page, list, scope.owner());
    const bool written = co_await writing;
    // As in applyLocally(), the shorter list is shown only once it has been written.
    if (!written || !page->isCurrent(scope)) co_return;
    page->rebuild([&] { page->rules = std::move(list); });
    co_return;
  }
  // Not active, or kept on the backend: the preset is applied (again), nothing is removed.
  Task<void> applying = applyRelayPresetWithDestination(page, kRelayRuDirectPresetId, std::nullopt);
  co_await applying;
}

// Makes a single application rule direct, adding or redirecting it as needed. It does not go
// through the preset table: the target is a fixed package, so nothing has to be validated or
// normalized.
Task<void> applyAndroidAutoDirectPreset(std::shared_ptr<SplitTunnelingPageState> page) {
  const std::optional<std::string> own = page->ownServiceId();
  if (!own) co_return;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  // The default value is direct without a service id.
  const PresetDestination direct;
  // A relay rule for the package is not a match, so a direct rule is then added beside it.
  const auto isAndroidAuto = [](const RelayRoutingRule& rule) {
    return rule.target == kRelayAndroidAutoPackage && isSiteRule(rule);
  };

  if (page->perDeviceOnly) {
    std::vector<RelayRoutingRule> list = page->rules;
    const auto found = std::find_if(list.begin(), list.end(), isAndroidAuto);
    if (found == list.end()) {
      list.push_back({.id = SplitTunnelingPageState::localRuleId(SplitTunnelingPageState::nowMicros()),
                      .serviceId = *own,
                      .target = kRelayAndroidAutoPackage,
                      .targetType = RelayRuleTargetType::app,
                      .action = RelayRuleAction::direct,
                      .destinationType = RelayRuleDestinationType::direct});
    } else {
      *found = redirected(*found, direct);
    }
    // The list is written even if the rule was already direct; the result is the same list, and
    // the user still gets the saved note.
    Task<bool> writing = persistLocalRelayRules(page, list, scope.owner());
    const bool written = co_await writing;
    if (!written || !page->isCurrent(scope)) co_return;
    page->rebuild([&] { page->rules = std::move(list); });
    page->showSnackBar(page->text("split_tunnel_rule_saved"), "info", "snackbar_message");
    co_return;
  }

  // This iterator points into the page's own list and holds only until the first suspension.
  // Everything taken from it, including the choice between adding and updating, is therefore
  // settled before the call is awaited.
  const auto found = std::find_if(page->rules.begin(), page->rules.end(), isAndroidAuto);
  // Stays empty when the rule is already direct. Then there is no call, event or reload, and the
  // function goes straight to the saved note.
  std::optional<RelayRoutingRuleArgs> call;
  const char* action = "added";
  if (found == page->rules.end()) {
    call = RelayRoutingRuleArgs{.serviceId = *own,
                                .target = kRelayAndroidAutoPackage,
                                .targetType = RelayRuleTargetType::app,
                                .action = RelayRuleAction::direct,
                                .destinationType = RelayRuleDestinationType::direct,
                                .accountScope = scope};
  } else if (found->destinationType != RelayRuleDestinationType::direct) {
    action = "updated";
    call = RelayRoutingRuleArgs{.serviceId = found->serviceId,
                                .ruleId = found->id,
                                .target = kRelayAndroidAutoPackage,
                                .targetType = RelayRuleTargetType::app,
                                .action = RelayRuleAction::direct,
                                .destinationType = RelayRuleDestinationType::direct,
                                .accountScope = scope};
  }
  if (call) {
    // Decided before the call is moved away and before the wait, while the iterator can still be
    // compared.
    const bool adding = found == page->rules.end();
    Task<DataOrFailure<RelayRoutingRule>> saving =
        adding ? addRelayRoutingRule(std::move(*call)) : updateRelayRoutingRule(std::move(*call));
    const DataOrFailure<RelayRoutingRule> saved = co_await saving;
    // With the page gone the saved change stands, but the event, the reload and the note are all
    // dropped.
    if (!page->isCurrent(scope)) co_return;
    if (!saved.isSuccess()) {
      page->showSnackBar(saved.message().value_or(page->text("unexpected_error")), "error", "operation_failed");
      co_return;
    }
    AppActionEvents::splitRule(action, {.serviceId = *own, .targetType = "app", .destination = "direct"});
    Task<void> reloading = loadRelayRules(page);
    co_await reloading;
    if (!page->isCurrent(scope)) co_return;
  }
  page->showSnackBar(page->text("split_tunnel_rule_saved"), "info", "snackbar_message");
}

// No value stands for three cases: no own service, no exits, or a preset other than the two below.
// applyRelayPresetWithDestination() reads no value as direct, so a caller that must not fall back
// to direct has to check before passing it on.
std::optional<std::string> presetChipDestination(const SplitTunnelingPageState& page, const std::string& presetId) {
  const std::optional<std::string> own = page.ownServiceId();
  if (!own) return std::nullopt;
  const ActiveServiceList exits = page.availableDestinations(*own);
  if (exits.empty()) return std::nullopt;
  if (presetId == kRelayViaVpnPresetId) return pickViaVpnPresetDestination(exits);
  // Takes the first exit, so the order of availableDestinations() decides; the check for an empty
  // list above makes front() valid.
  if (presetId == kRelayYoutubePresetId) return exits.front()->id();
  return std::nullopt;
}

}  // namespace korvel::app
