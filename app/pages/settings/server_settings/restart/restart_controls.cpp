/*
 * Turns the page's restart state into widgets: a button that starts the flow and, while restartUi
 * is set, a status line below it. The line's text and colour are both worked out from restartUi on
 * each build and nothing is kept here, so a change of state shows only once the page rebuilds.
 */
#include "app/pages/settings/server_settings/restart/restart_controls.h"

#include <memory>
#include <utility>

#include "app/pages/settings/server_settings/operations/action_button.h"
#include "app/pages/settings/server_settings/operations/operation_texts.h"
#include "app/pages/settings/server_settings/restart/restart_flow.h"
#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/server_ops/change_ip_cooldown.h"

namespace korvel::app {

namespace ui = toolkit::ui;

toolkit::ui::WidgetPtr restartVpnControls(ServerSettingsState& page) {
  // The press handler can outlive this build, so it holds the page weakly and looks it up at the
  // press; without a mounted page the press does nothing.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  ui::WidgetList children;
  // While the page is busy the handler is an empty function. The label asks restartRunning()
  // instead, so the two can differ.
  children.push_back(serverActionButton(
      {.key = "restart-vpn-button",
       .label = page.text(page.restartRunning() ? "restart_vpn_button_running" : "restart_vpn_button"),
       .asset = kRestartAsset,
       .onPressed = page.restartBusy() ? std::function<void()>()
                                       : std::function<void()>([weak] {
                                           if (auto shown = ServerSettingsState::mountedPage(weak))
                                             confirmAndRestart(*shown).ignore();
                                         })}));
  if (page.restartUi) {
    children.push_back(serverStatusLine("restart-vpn-status", restartStatusText(page), restartStatusColor(page)));
  }
  return serverActionColumn(std::move(children), 8);
}

std::string restartStatusText(const ServerSettingsState& page) {
  if (!page.restartUi) return {};
  // Without known seconds, tooSoon falls through to the plain text of its state.
  if (*page.restartUi == RestartUi::tooSoon && page.restartCooldownSeconds) {
    return operationText(page, "restart_vpn_too_soon_countdown",
                         {{"time", formatChangeIpCountdown(*page.restartCooldownSeconds)}});
  }
  return page.text(restartUiTextKey(*page.restartUi));
}

toolkit::ui::Color restartStatusColor(const ServerSettingsState& page) {
  if (!page.restartUi) return kNeutralText;
  switch (*page.restartUi) {
    case RestartUi::done:
      return kSuccessText;
    case RestartUi::failed:
    case RestartUi::rebootFailed:
    case RestartUi::unavailable:
    case RestartUi::unreachable:
      return kFailureText;
    // Listed without a default, so compilers that warn about unhandled enumerators can report a
    // new state.
    case RestartUi::running:
    case RestartUi::slow:
    case RestartUi::tooSoon:
    case RestartUi::otherOperation:
    case RestartUi::notReady:
      break;
  }
  return kNeutralText;
}

}  // namespace korvel::app
