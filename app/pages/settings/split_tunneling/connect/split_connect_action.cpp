/*
 * Runs one split connect from the page's button to the final message. connectSplitFromPage() plans
 * the protocol, asks the user where the plan demands it, then connects through boundedConnect()
 * and tries a second time only if the device refused the application rules and the user accepts
 * that. The page's connecting flag guards the whole run: it is set after the plan is settled and
 * must be cleared at the end. After a dialog the account scope is checked again, because page and
 * account can change while the coroutine is suspended.
 */
#include "app/pages/settings/split_tunneling/connect/split_connect_action.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/split/split_connect_codes.h"
#include "app/services/connection/split/split_connect_texts.h"
#include "app/services/split_tunnel/split_tunnel_protocol_plan.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/split_tunnel/split_protocol_switch_dialog.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// The connect, bounded: false on a time-out or an exception (the connect goes on).
Task<bool> boundedConnect(ActiveServiceList services, std::vector<RelayRoutingRule> rules, SplitConnectOptions options,
                          time::Duration bound) {
  Future<bool> connecting = MyVPN::connectSplitTunnel(std::move(services), std::move(rules), options);
  Future<bool> bounded = toolkit::async::timeout(connecting, bound);
  bool up = false;
  try {
    // A time-out and a failed connect both arrive here as exceptions, and the caller sees false
    // for either.
    up = co_await bounded;
  } catch (const std::exception&) {
    up = false;
  }
  co_return up;
}

// The refusal code of the connect that just ended, when it was refused before it started.
std::optional<std::string> refusalCode() {
  // Reads the controller's shared state, so it has to be called before another connect replaces
  // the last result. Any reason other than platformRejected gives no code, and no second attempt
  // is offered.
  const std::optional<ConnectResult>& result = MyVPN::state().lastConnectResult;
  if (!result || result->reason != ConnectResultReason::platformRejected) return std::nullopt;
  return result->detail;
}

}  // namespace

std::optional<VPNProtocolType> splitPlanCurrentProtocol() {
  if (MyVPN::state().splitTunnelActive) return std::nullopt;
  return MyVPN::state()._selectedProtocol;
}

Task<void> connectSplitFromPage(std::shared_ptr<SplitTunnelingPageState> page) {
  if (page->connecting) co_return;
  const AccountRequestScope scope = SplitTunnelingPageState::captureScope();
  // Services and rules are copied before the first suspension, so the plan and both attempts work
  // on the same lists even if the page's rules change while a dialog is open.
  const ActiveServiceList owned = page->ownedServices();
  const std::vector<RelayRoutingRule> rules = page->rules;

  const SplitTunnelProtocolPlan plan = planSplitTunnelProtocol(splitPlanCurrentProtocol(), rules, owned);
  if (plan.outcome == SplitTunnelProtocolOutcome::unavailable) {
    const std::string message = splitTunnelUnavailableText(toolkit::ui::Localizations::of(page->context()));
    page->rebuild([&] { page->connectMessage = message; });
    co_return;
  }
  if (plan.outcome == SplitTunnelProtocolOutcome::switchesProtocol) {
    Future<std::optional<bool>> asking = showSplitTunnelProtocolSwitchDialog(page->context(), plan);
    const std::optional<bool> goOn = co_await asking;
    // A dismissed dialog gives no value and counts as a refusal. The connecting flag is tested
    // again because it is not yet set while the dialog is open, so another run may have started
    // meanwhile.
    if (goOn != true || !page->isCurrent(scope) || page->connecting) co_return;
  }

  page->rebuild([&] {
    page->connecting = true;
    page->connectMessage.reset();
  });
  const time::Duration bound = page->widget().props.connectWaitLimit;
  // The default options do not waive any rule, which lets the controller refuse instead of
  // silently dropping the application rules.
  Task<bool> first = boundedConnect(owned, rules, {}, bound);
  bool up = co_await first;

  // This device cannot send applications around the proxy engine: the controller refuses a
  // split with application rules until the user agrees to go on without them.
  const std::optional<std::string> refused = refusalCode();
  if (!up && page->isCurrent(scope) &&
      (refused == kSplitAppRulesUnsupported || refused == kSplitAppRulesOnlyUnsupported)) {
    const bool only = refused == kSplitAppRulesOnlyUnsupported;
    Future<std::optional<bool>> asking = showAppConfirmDialog(
        page->context(),
        {.title = page->text("split_tunnel_app_rules_unsupported_title"),
         .message = page->text(only ? "split_tunnel_app_rules_only_unsupported_body" : "split_tunnel_app_rules_unsupported_body"),
         .confirmText = page->text("continue"),
         .confirmKey = toolkit::ui::ValueKey<std::string>::make(kSplitAppRulesConfirmKey)});
    const std::optional<bool> agreed = co_await asking;
    // Without agreement up stays false and the run ends in the failure message below. The second
    // attempt gets the full bound again: at 35 s each, the two waits can add up to 70 s, not
    // counting the dialog.
    if (agreed == true && page->isCurrent(scope)) {
      Task<bool> second = boundedConnect(owned, rules, {.acceptUnhonouredRules = true}, bound);
      up = co_await second;
    }
  }

  // Only mounted() is asked here, not isCurrent(scope). After an account change the flag must
  // still be cleared, or the check at the top would turn away every later connect on this page.
  if (!page->mounted()) co_return;
  std::string message = page->text(up ? "split_tunnel_connected" : "split_tunnel_connect_failed");
  if (!up) {
    // A specific reason replaces the general failure text when the last result has one.
    const std::optional<std::string> why =
        splitConnectFailureText(MyVPN::state().lastConnectResult, toolkit::ui::Localizations::of(page->context()));
    if (why) message = *why;
  }
  page->rebuild([&] {
    page->connecting = false;
    page->connectMessage = std::move(message);
  });
}

}  // namespace korvel::app
