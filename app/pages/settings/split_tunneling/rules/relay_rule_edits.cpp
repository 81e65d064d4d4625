/*
 * Carries out the user's changes to the relay rules, either on the device's local copy or through
 * the backend, as page->perDeviceOnly decides. Each action captures the account scope before its
 * first wait and tests isCurrent(scope) before it touches the page again, so an answer that comes
 * too late is dropped. Local changes are made on a copy of the list, stored, and only then shown.
 * Backend changes are shown by running loadRelayRules again instead of patching the list.
 */
#include "app/pages/settings/split_tunneling/rules/relay_rule_edits.h"

#include <string>
#include <utility>

#include "app/pages/settings/split_tunneling/rules/local_relay_rules.h"
#include "app/pages/settings/split_tunneling/rules/relay_rule_load.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/server_settings/relay_routing_rule_calls.h"
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"
#include "app/widgets/relay_rules/rule_form_dialog.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

void showSaved(SplitTunnelingPageState& page) {
  page.showSnackBar(page.text("split_tunnel_rule_saved"), "info", "snackbar_message");
}

// A failed write may carry an empty message, for which the general error text is shown.
void showStoreFailure(SplitTunnelingPageState& page, const std::string& message) {
  page.showSnackBar(message.empty() ? page.text("unexpected_error") : message, "error", "operation_failed");
}

}  // namespace

// Turns the optional message of writeLocalRelayRules into a yes or no and shows the error itself,
// so callers just stop on false. It never sets page->rules; a caller that changed the list does so
// after true.
Task<bool> persistLocalRelayRules(std::shared_ptr<SplitTunnelingPageState> page, std::vector<RelayRoutingRule> list,
                                  std::string owner) {
  Task<std::optional<std::string>> writing = writeLocalRelayRules(std::move(list), std::move(owner));
  const std::optional<std::string> failed = co_await writing;
  if (!failed) co_return true;
  if (page->mounted()) showStoreFailure(*page, *failed);
  co_return false;
}

Task<void> addOrEditRelayRule(std::shared_ptr<SplitTunnelingPageState> page, std::optional<RelayRoutingRule> existing) {
  const std::optional<std::string> own = page->ownServiceId();
  if (!own) co_return;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  // An edited rule stays with the service it belongs to, which need not be the page's own one; the
  // destinations offered in the form depend on this id as well.
  const std::string serviceId = existing ? existing->serviceId : *own;

  // The raw pointer in the label callback stays valid while the dialog is open, because this
  // coroutine's own `page` parameter keeps the state alive across the wait.
  SplitTunnelingPageState* labels = page.get();
  Future<std::optional<RuleFormResult>> asking = showRuleFormDialog(
      page->context(), {.existing = existing,
                        .destinations = page->availableDestinations(serviceId),
                        .labelOf = [labels](const ActiveService& service) { return labels->serviceLabel(service); }});
  const std::optional<RuleFormResult> form = co_await asking;
  if (!form || !page->isCurrent(scope)) co_return;

  // The action is direct in both modes, even when the form names a destination service; whether
  // traffic goes direct or through a service is told by this type and the id beside it.
  const RelayRuleDestinationType destinationType =
      form->destinationServiceId ? RelayRuleDestinationType::service : RelayRuleDestinationType::direct;

  if (page->perDeviceOnly) {
    const RelayRoutingRule rule{.id = existing ? existing->id : SplitTunnelingPageState::localRuleId(
                                                                    SplitTunnelingPageState::nowMicros()),
                                .serviceId = serviceId,
                                .target = form->target,
                                .targetType = form->targetType,
                                .action = RelayRuleAction::direct,
                                .destinationType = destinationType,
                                .destinationServiceId = form->destinationServiceId};
    // Working on a copy leaves page->rules untouched if the write fails. An edit keeps the rule's
    // id and its place in the list, while a new rule gets a fresh id and goes last. If the edited
    // id is no longer in the list, the loop changes nothing and the list is stored as it was.
    std::vector<RelayRoutingRule> list = page->rules;
    if (existing) {
      for (RelayRoutingRule& r : list) {
        if (r.id == existing->id) r = rule;
      }
    } else {
      list.push_back(rule);
    }
    Task<bool> writing = persistLocalRelayRules(page, list, scope.owner());
    const bool written = co_await writing;
    if (!written || !page->isCurrent(scope)) co_return;
    page->rebuild([&] { page->rules = std::move(list); });
    showSaved(*page);
    co_return;
  }

  RelayRoutingRuleArgs args{.serviceId = serviceId,
                            .ruleId = existing ? existing->id : std::string(),
                            .target = form->target,
                            .targetType = form->targetType,
                            .action = RelayRuleAction::direct,
                            .destinationType = destinationType,
                            .destinationServiceId = form->destinationServiceId,
                            .accountScope = scope};
  // Only the chosen branch is evaluated, so `args` is moved from once. An add sends an empty rule
  // id.
  Task<DataOrFailure<RelayRoutingRule>> saving =
      existing ? updateRelayRoutingRule(std::move(args)) : addRelayRoutingRule(std::move(args));
  const DataOrFailure<RelayRoutingRule> saved = co_await saving;
  if (!page->isCurrent(scope)) co_return;
  if (!saved.isSuccess()) {
    page->showSnackBar(saved.message().value_or(page->text("unexpected_error")), "error", "operation_failed");
    co_return;
  }
  AppActionEvents::splitRule(existing ? "updated" : "added",
                             {.serviceId = serviceId,
                              .targetType = std::string(wireName(form->targetType)),
                              .destination = std::string(wireName(destinationType))});
  // The reload returns no result, so the saved message appears even when the reload failed; that
  // failure is left in page->loadError.
  Task<void> reloading = loadRelayRules(page);
  co_await reloading;
  if (!page->isCurrent(scope)) co_return;
  showSaved(*page);
}

Task<void> deleteRelayRule(std::shared_ptr<SplitTunnelingPageState> page, RelayRoutingRule rule) {
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  Future<bool> asking = confirmRelayRuleDelete(page->context(), rule.target);
  const bool confirmed = co_await asking;
  // The account or page may have changed while the question was open, so a yes counts only if the
  // scope still holds. performRelayRuleDelete then captures a scope of its own.
  if (!confirmed || !page->isCurrent(scope)) co_return;
  Task<void> deleting = performRelayRuleDelete(page, std::move(rule));
  co_await deleting;
}

// Deletes without asking. The rule is taken by value because its fields are still needed for the
// event after the backend has answered.
Task<void> performRelayRuleDelete(std::shared_ptr<SplitTunnelingPageState> page, RelayRoutingRule rule) {
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  if (page->perDeviceOnly) {
    std::vector<RelayRoutingRule> list = page->rules;
    // Matching is by id alone; an id that is not in the list removes nothing, and the unchanged
    // list is still written.
    std::erase_if(list, [&](const RelayRoutingRule& r) { return r.id == rule.id; });
    Task<bool> writing = persistLocalRelayRules(page, list, scope.owner());
    const bool written = co_await writing;
    if (!written || !page->isCurrent(scope)) co_return;
    page->rebuild([&] { page->rules = std::move(list); });
    co_return;
  }
  Task<DataOrFailure<>> deleting =
      deleteRelayRoutingRule({.serviceId = rule.serviceId, .ruleId = rule.id, .accountScope = scope});
  const DataOrFailure<> deleted = co_await deleting;
  if (!page->isCurrent(scope)) co_return;
  if (!deleted.isSuccess()) {
    page->showSnackBar(deleted.message().value_or(page->text("unexpected_error")), "error", "operation_failed");
    co_return;
  }
  AppActionEvents::splitRule("deleted", {.serviceId = rule.serviceId,
                                         .targetType = std::string(wireName(rule.targetType)),
                                         .destination = std::string(wireName(rule.destinationType))});
  Task<void> reloading = loadRelayRules(page);
  co_await reloading;
}

// Stores the flag first and changes the page only after that has succeeded. The scope is captured
// once, so the flag and the local copy go under the same owner key even if the account changes in
// between.
Task<void> togglePerDeviceOnly(std::shared_ptr<SplitTunnelingPageState> page, bool value) {
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  Task<std::optional<std::string>> storing = storePerDeviceOnly(value, scope.owner());
  const std::optional<std::string> failed = co_await storing;
  if (!page->isCurrent(scope)) co_return;
  if (failed) {
    showStoreFailure(*page, *failed);
    co_return;
  }
  if (value) {
    // The rules on screen (as loaded from the backend, relay rules included) become the
    // local copy the page edits from now on.
    Task<bool> writing = persistLocalRelayRules(page, page->rules, scope.owner());
    const bool written = co_await writing;
    if (!written || !page->isCurrent(scope)) co_return;
    page->rebuild([&] { page->perDeviceOnly = true; });
    co_return;
  }
  // The stored flag must already be false here, since loadRelayRules reads it back and sets
  // page->perDeviceOnly from it. The old local copy is not erased: the load ignores it while the
  // flag is off, and switching the mode on again overwrites it with the rules then on screen.
  page->rebuild([&] { page->perDeviceOnly = false; });
  Task<void> reloading = loadRelayRules(page);
  co_await reloading;
}

}  // namespace korvel::app
