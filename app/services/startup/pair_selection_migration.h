#pragma once

// PairSelectionMigration: an exit service can come with an automatic Russian entry service,
// a second service of the account whose isRuAutoPairEntry is set and whose
// pairedExitServiceId names the exit. Such a pair is shown as one row, the exit's. A
// selection that still points at the entry, because the entry was used more recently than
// the exit, is moved to the exit once per exit; a remembered entry id (the last connected
// service) is redirected to its exit until the entry is connected again.
//
//   co_await PairSelectionMigration::load();            // once; every caller shares it
//   auto at = [](const std::string& id) { return VpnConnectionHistory::instance().connectedAtMs(id); };
//   if (ActiveServicePtr exit = PairSelectionMigration::migrate(services, selectedId, at)) select(exit);
//   std::optional<std::string> last = PairSelectionMigration::redirect(lastId, at);
//
// What it remembers only grows and is kept in two preferences: "vpn.pair_selection_migrated.v1"
// (a JSON list of the exit ids whose pair was looked at, in order) and
// "vpn.pair_selection_moved.v1" ({entry id: {"exit": exit id, "entry_at": milliseconds}}).
// It belongs to the device, not to an account. Only an entry last connected at or after
// PairSelectionSettings::foldedRowSince is moved. Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// An automatic entry and the exit it names.
struct ServicePair {
  ActiveServicePtr entry;
  ActiveServicePtr exit;
};

// Exit id to its pair, in the order the entries stand in the list.
using ServicePairs = std::vector<std::pair<std::string, ServicePair>>;

// The pairs of a services list: a service is an entry when isRuAutoPairEntry is set and its
// pairedExitServiceId names another service of the list (a later service with the same id
// replacing an earlier one); the first entry of an exit wins.
ServicePairs findServicePairs(const ActiveServiceList& services);

class PairSelectionMigration {
 public:
  static constexpr const char* kMigratedKey = "vpn.pair_selection_migrated.v1";
  static constexpr const char* kMovedKey = "vpn.pair_selection_moved.v1";
  // The most of a stored text that is read.
  static constexpr std::size_t kMaxStoredBytes = 1 << 20;

  // A service's last connection time in milliseconds (the connection history's), none when
  // it was never connected.
  using ConnectedAtMs = std::function<std::optional<std::int64_t>(const std::string&)>;

  // Completes at once when loaded; otherwise starts the one load and shares it. Never fails.
  static toolkit::async::Future<void> load();
  // The exit to select instead of the selected entry, or none. Looks at each pair of the
  // list once per device: a pair whose entry was connected after its exit (and after the
  // cut-off) is moved. Nothing before load completed.
  static ActiveServicePtr migrate(const ActiveServiceList& services, const std::string& selectedId,
                                  const ConnectedAtMs& connectedAtMs);
  // The exit id of a moved entry until the entry is connected again; otherwise the id.
  static std::optional<std::string> redirect(const std::optional<std::string>& id, const ConnectedAtMs& connectedAtMs);

  static bool loaded();
  // A fresh process's state (tests).
  static void reset();
};

}  // namespace korvel::app
