#pragma once

// ServerSettingsPage: the settings screen of one service of the account (route name "Server
// Settings Page"). It shows where the service stands and what runs on it, embeds the
// per-service sections (location split, paired entry city, IP family, protocol ports) and
// offers the server operations (change location or IP, restart, quick redeploy, reinstall,
// delete). A free service gets the free VPN page (placement "server_settings") instead.
//
// It closes with true (the service was replaced or removed), "location_changed" or
// "ip_family_changed" (all as std::any), or with nothing; openers merge that with
// mergeServiceSettingsResult(current, serviceSettingsResultOf(popped)).
//
//   Future<std::any> closed = navigator.push(MyNavigator::rightRoute(ServerSettingsPage::kRouteName,
//       ServerSettingsPage::create(ServerSettingsPage::propsFor(service))));
//
// Its state, shared by the page's operations, is ServerSettingsState
// (state/server_settings_state.h).

#include <any>
#include <chrono>
#include <functional>
#include <optional>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

class ProtocolArtifactExporter;

struct ServerSettingsPageProps {
  toolkit::ui::KeyRef key;
  // The service shown; required.
  ActiveServicePtr service;
  // The opener's account scope; captured when the page starts when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's currency test; a missing test or a null answer counts as current.
  std::function<std::optional<bool>()> isCurrent;
  // Handed to the protocol configuration files page; the process's exporter when null.
  const ProtocolArtifactExporter* artifactExporter = nullptr;
  // Opened because the service's address is blocked: the change-IP question uses the blocked
  // wording and opens by itself after the first frame.
  bool changeIpBlocked = false;
  // The quick-redeploy question opens by itself after the first frame (not together with
  // changeIpBlocked).
  bool startWithRedeploy = false;
  // Bound and pace of the wait for a redeploy to apply.
  int redeployPollAttempts = 120;
  std::chrono::milliseconds redeployPollInterval = std::chrono::seconds(3);
  // Pace and time-out of a restart wait.
  std::chrono::milliseconds restartPollInterval = std::chrono::seconds(3);
  std::chrono::milliseconds restartTimeout = std::chrono::seconds(420);
};

class ServerSettingsPage final
    : public toolkit::ui::PropsWidget<ServerSettingsPage, toolkit::ui::StatefulWidget, ServerSettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Server Settings Page";
  static constexpr const char* kScreenName = "server_settings";
  // The free VPN page's placement for a free service.
  static constexpr const char* kFreePlacement = "server_settings";

  using PropsWidget::PropsWidget;
  // The free variant for a free service, else the full page state (ServerSettingsState);
  // defined with the view (view/server_settings_view.cpp).
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The props every opener starts from: the service, the given scope and test, and the four
  // timing values at their defaults.
  static ServerSettingsPageProps propsFor(ActiveServicePtr service, std::optional<AccountRequestScope> scope = std::nullopt,
                                          std::function<std::optional<bool>()> isCurrent = {});

  // Pushes the page for `service` and completes with what it closed with (std::any; empty
  // when it was left without a result).
  static toolkit::async::Future<std::any> open(toolkit::ui::NavigatorState& navigator, ServerSettingsPageProps props);
  // Pushes the page opened because the service's address is blocked (changeIpBlocked);
  // completes when it is closed.
  static toolkit::async::Future<void> openInChangeIpMode(toolkit::ui::NavigatorState& navigator, ActiveServicePtr service);
};

}  // namespace korvel::app
