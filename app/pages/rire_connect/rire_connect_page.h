#pragma once

// RireConnectPage (route name "Rire Connect Page"): links a service of the account to the outside
// client app. Opened from the settings page without a service and with forService false.
//
// For now the page is its top bar (a back button and the title) alone; its content comes with
// its own feature.
//
//   MyNavigator::pushToRight(context, RireConnectPage::kRouteName, RireConnectPage::create({}));

#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct RireConnectPageProps {
  toolkit::ui::KeyRef key;
  // The service to link; none: the user picks one.
  std::optional<std::string> vpnId;
  // Opened from one service's screen, to which it returns once linked.
  bool forService = false;
};

class RireConnectPage final : public toolkit::ui::PropsWidget<RireConnectPage, toolkit::ui::StatelessWidget, RireConnectPageProps> {
 public:
  static constexpr const char* kRouteName = "Rire Connect Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
