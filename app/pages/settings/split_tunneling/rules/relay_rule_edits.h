#pragma once

// The rule actions of the relay routing rules page, each on the page's state and each doing
// nothing without an owned service:
//
//   addOrEditRelayRule(page.self(), std::nullopt).ignore();   // the rule form, then add
//   addOrEditRelayRule(page.self(), rule).ignore();           // the rule form, then update
//   deleteRelayRule(page.self(), rule).ignore();              // asks, then performRelayRuleDelete
//   togglePerDeviceOnly(page.self(), true).ignore();
//
// In per-device-only mode they change the local copy only (ids "local_" + microseconds); in
// backend mode they call the backend, record "split_rule_changed" and reload. A backend
// failure shows its message in an error snack bar and leaves the page as it was.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/relay_routing_rule.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SplitTunnelingPageState;

toolkit::async::Task<void> addOrEditRelayRule(std::shared_ptr<SplitTunnelingPageState> page,
                                              std::optional<RelayRoutingRule> existing);
toolkit::async::Task<void> deleteRelayRule(std::shared_ptr<SplitTunnelingPageState> page, RelayRoutingRule rule);
toolkit::async::Task<void> performRelayRuleDelete(std::shared_ptr<SplitTunnelingPageState> page, RelayRoutingRule rule);
// Writes the list as the local copy under the owner key; `rules` is the caller's to set.
// False (after an error snack bar, while the page is shown) when the preferences did not keep
// it: the caller then leaves `rules` as they are.
toolkit::async::Task<bool> persistLocalRelayRules(std::shared_ptr<SplitTunnelingPageState> page,
                                                  std::vector<RelayRoutingRule> list, std::string owner);
toolkit::async::Task<void> togglePerDeviceOnly(std::shared_ptr<SplitTunnelingPageState> page, bool value);

}  // namespace korvel::app
