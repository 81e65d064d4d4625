#pragma once

// ShareVpnPage (route name "Share VPN Page"): where the owner of a service invites others to
// it. For now the page is its top bar (a back button and the title "share_vpn") alone; its
// content comes with the sharing feature.
//
//   MyNavigator::pushToRight(context, ShareVpnPage::kRouteName, ShareVpnPage::create({.service = service}));

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ShareVpnPageProps {
  toolkit::ui::KeyRef key;
  // The service shared.
  ActiveServicePtr service;
};

class ShareVpnPage final : public toolkit::ui::PropsWidget<ShareVpnPage, toolkit::ui::StatelessWidget, ShareVpnPageProps> {
 public:
  static constexpr const char* kRouteName = "Share VPN Page";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
