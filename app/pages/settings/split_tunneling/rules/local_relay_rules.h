#pragma once

// The relay routing rules page's use of this device's split preferences, for the account's
// owner key: the per-device flag, and the local copy of the rules that per-device-only mode
// edits in place of the backend's.
//
//   LocalRelayRulesRead local = co_await readLocalRelayRulesState(scope.owner());
//   std::optional<std::string> failed = co_await writeLocalRelayRules(rules, scope.owner());

#include <optional>
#include <string>
#include <vector>

#include "app/models/relay_routing_rule.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct LocalRelayRulesRead {
  bool perDeviceOnly = false;
  // The stored local copy as text; none when nothing is stored.
  std::optional<std::string> raw;
};

toolkit::async::Task<LocalRelayRulesRead> readLocalRelayRulesState(std::string owner);
// Encodes the rules as the local copy and stores it; the message of the failure when the
// preferences did not keep it, none when they did.
toolkit::async::Task<std::optional<std::string>> writeLocalRelayRules(std::vector<RelayRoutingRule> rules,
                                                                      std::string owner);
// The same for the per-device flag.
toolkit::async::Task<std::optional<std::string>> storePerDeviceOnly(bool value, std::string owner);

}  // namespace korvel::app
