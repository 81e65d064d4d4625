/*
 * Reads and writes one owner's split preferences for the rules page. Each coroutine first waits
 * for the Preferences instance and then does its work on it. The two writers hand a failed write
 * back as a value: no value means stored, and a string means not stored, even when that string is
 * empty.
 */
#include "app/pages/settings/split_tunneling/rules/local_relay_rules.h"

#include <exception>
#include <string>
#include <memory>
#include <utility>

#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/local_split_storage.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

// Flag and copy are read after the one wait with no suspension between them, so they belong to the
// same moment. The text stays undecoded here; loadRelayRules decodes it only when the flag is set.
Task<LocalRelayRulesRead> readLocalRelayRulesState(std::string owner) {
  Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await loading;
  co_return LocalRelayRulesRead{.perDeviceOnly = isSplitTunnelPerDeviceOnly(*prefs, owner),
                                .raw = readLocalRelayRulesRaw(*prefs, owner)};
}

Task<std::optional<std::string>> writeLocalRelayRules(std::vector<RelayRoutingRule> rules, std::string owner) {
  Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await loading;
  Future<void> writing = writeLocalRelayRulesRaw(prefs, SplitTunnelingPageState::encodeLocalRules(rules), owner);
  std::exception_ptr failed;
  try {
    // Only an exception from this wait becomes a message; the wait for the preferences above lies
    // outside the try.
    co_await writing;
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) co_return toolkit::async::messageOf(failed);
  co_return std::nullopt;
}

Task<std::optional<std::string>> storePerDeviceOnly(bool value, std::string owner) {
  Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await loading;
  Future<void> writing = setSplitTunnelPerDeviceOnly(prefs, value, owner);
  std::exception_ptr failed;
  try {
    co_await writing;
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) co_return toolkit::async::messageOf(failed);
  co_return std::nullopt;
}

}  // namespace korvel::app
