#pragma once

// ShareVpnPage (route name "Share VPN Page" from a service's server settings, "Share
// Subscription Page" from the sharing page without a service): where the owner invites
// another person to one service or to the whole account. On opening it asks the backend for
// an invitation link (ShareInviteOffer) and shows it as a QR code and a short address, with
// three ways to pass it on: the system share sheet, the clipboard, or an invitation e-mail
// the backend sends. A scope switch (with a service) picks the service or the account; a
// footer counts the shares in use and opens the sharing page. A seat of the shared tier
// cannot be shared further: the page shows only a notice and asks the backend nothing.
//
//   MyNavigator::pushToRight(context, ShareVpnPage::kRouteName, ShareVpnPage::create({.service = service}));
//
// Copy and send resolve the link (outbound-link resolver) first and then act only while the
// page is shown, the account is the one they started for and the link is unchanged.

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ShareVpnPageProps {
  toolkit::ui::KeyRef key;
  // The service shared; none: the whole account.
  ActiveServicePtr service;
};

class ShareVpnPage final : public toolkit::ui::PropsWidget<ShareVpnPage, toolkit::ui::StatefulWidget, ShareVpnPageProps> {
 public:
  static constexpr const char* kRouteName = "Share VPN Page";
  static constexpr const char* kAccountRouteName = "Share Subscription Page";
  // The fixed title of the shared-tier notice.
  static constexpr const char* kSharedTitle = "SHARED";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
