#pragma once

// ServerSettingsPage: the settings screen of one service. Until the settings flow is there it
// shows the service's name and a back control, and closes without a result (no change).
// `scopeCurrent` answers whether the account scope the service was fetched under still holds.

#include <functional>
#include <optional>

#include "app/models/active_service.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ServerSettingsPageProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<AccountRequestScope> fetchedScope;
  std::function<bool()> scopeCurrent;
};

class ServerSettingsPage final
    : public toolkit::ui::PropsWidget<ServerSettingsPage, toolkit::ui::StatelessWidget, ServerSettingsPageProps> {
 public:
  static constexpr const char* kRouteName = "Server Settings Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
