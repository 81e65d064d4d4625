#pragma once

// ServerSettingsPage: the settings screen of one service. Until the settings flow is there it
// shows the service's name and a back control, and closes without a result (no change).
// `scopeCurrent` answers whether the account scope the service was fetched under still holds.

#include <functional>
#include <optional>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

struct ServerSettingsPageProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<AccountRequestScope> fetchedScope;
  std::function<bool()> scopeCurrent;
  // Opened to change the service's IP: a service that is not shared asks for it at once.
  bool changeIpMode = false;
};

class ServerSettingsPage final
    : public toolkit::ui::PropsWidget<ServerSettingsPage, toolkit::ui::StatelessWidget, ServerSettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Server Settings Page";
  using PropsWidget::PropsWidget;
  // Pushes the service's screen in its change-of-IP mode; completes when it is closed.
  static toolkit::async::Future<void> openInChangeIpMode(toolkit::ui::NavigatorState& navigator, ActiveServicePtr service);
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
