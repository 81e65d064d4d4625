#pragma once

// SplitTunnelingPageState: the one state object of the relay routing rules page. The page's
// load, its rule edits (rules/), its preset actions (presets/), its split connect (connect/)
// and its view (view/) are free functions taking this state by reference; they read and
// write its public fields:
//
//   toolkit::async::Task<void> loadRelayRules(std::shared_ptr<SplitTunnelingPageState> page);
//
// Everything runs on the app's event loop. Late results are dropped: an operation keeps the
// state alive with `page.self()` and the account scope it started under, and after every
// wait goes on only while `page.isCurrent(scope)` holds (still shown, same account). Change
// fields and redraw with rebuild().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "platform/toolkit/l10n/message_args.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class SplitTunnelingPageState : public toolkit::ui::State<SplitTunnelingPage> {
 public:
  // ---- the page's fields (initial values as the page starts)

  // A load runs: the page shows only a loading indicator.
  bool loading = true;
  // Per-device-only mode: the rules live in this device's preferences only.
  bool perDeviceOnly = false;
  // The account's active services.
  ActiveServiceList services;
  // Every rule, hidden relay rules included.
  std::vector<RelayRoutingRule> rules;
  // The message of the last failed load.
  std::optional<std::string> loadError;
  // The services request of the last load failed.
  bool servicesFailed = false;
  // A split connect runs.
  bool connecting = false;
  // The line under the connect button.
  std::optional<std::string> connectMessage;
  // Numbers the loads: only the newest one's answer is shown.
  int loadGeneration = 0;

  // ---- derived values

  // The services that are not guest services (a company service counts as a guest one), in
  // list order. The first owns new rules.
  ActiveServiceList ownedServices() const;
  // There are services and none is owned.
  bool onlySharedServices() const;
  // The rules whose destination is not the relay, in list order: the rules the list shows.
  std::vector<RelayRoutingRule> siteRules() const;
  // The owned services other than the one with `serviceId`: the exits its rules may use.
  ActiveServiceList availableDestinations(const std::string& serviceId) const;
  // The first owned service's id: the owner of every rule the page adds; none without one.
  std::optional<std::string> ownServiceId() const;
  // A loaded service (owned or not) with the id; null when none.
  ActiveServicePtr serviceWithId(const std::string& id) const;
  // The service's location label in the UI language, else "split_tunnel_unnamed_location".
  std::string serviceLabel(const ActiveService& service) const;

  // ---- basics

  // A strong handle for an operation that waits.
  std::shared_ptr<SplitTunnelingPageState> self();
  // The account as it is now, for an operation that starts.
  static AccountRequestScope captureScope();
  // Shown, and the account is still the one of `scope`.
  bool isCurrent(const AccountRequestScope& scope) const;
  // Runs `change` and redraws while mounted; after unmounting the change is applied
  // without a redraw.
  void rebuild(const std::function<void()>& change = {});
  // The translated text of a key (the key itself while unmounted).
  std::string text(const std::string& key, const toolkit::l10n::Args& args = {}) const;
  // A snack bar with one text, reported as a shown notice (presentation "snackbar") with the
  // severity ("info" or "error") and the reason; nothing once the page is gone.
  void showSnackBar(std::string message, std::string severity, std::string reason);

  // ---- the local copy of the rules (per-device-only mode)

  // The rules as a JSON array of their objects, each with "service_id" after its members.
  static std::string encodeLocalRules(const std::vector<RelayRoutingRule>& rules);
  // The text decoded: a JSON array whose object elements become rules (other elements are
  // skipped); none when the text is not such an array.
  static std::optional<std::vector<RelayRoutingRule>> decodeLocalRules(const std::string& raw);
  // "local_" followed by the number (microseconds since the epoch).
  static std::string localRuleId(long long micros);
  // The current wall time in microseconds since the epoch (the app's clock).
  static long long nowMicros();

  // ---- lifecycle and view (view/)

  void initState() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;
};

}  // namespace korvel::app
