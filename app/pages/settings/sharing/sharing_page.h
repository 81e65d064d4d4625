#pragma once

// SharingPage (route name "Sharing Page"): where the user manages sharing VPN access between
// accounts, in two tabs: the shares the user gives (with the invitations still pending, the
// share loads of the own services, the guests' protocol lock and the button that starts a
// new share) and the shares other people give the user (with leaving and entering an
// invitation code). Given shares are revoked and received ones left after a confirmation;
// a given share's speed limits open ShareSpeedLimitPage. Pull to refresh reloads.
//
//   MyNavigator::pushToRight(context, SharingPage::kRouteName, SharingPage::create({.incoming = true}));
//
// Opened from the settings shortcuts and the recurring-subscription page on the given tab,
// and from the server settings of a service shared with the user on the received tab.

#include <memory>

#include "app/models/active_service.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct SharingPageProps {
  toolkit::ui::KeyRef key;
  // The received shares' tab shows first.
  bool incoming = false;
  // The service the page was opened for, if any: it settles which service a share's speed
  // limit applies to, the guests' lock and the server re-creation offer.
  ActiveServicePtr service;
};

class SharingPage final : public toolkit::ui::PropsWidget<SharingPage, toolkit::ui::StatefulWidget, SharingPageProps> {
 public:
  static constexpr const char* kRouteName = "Sharing Page";
  static constexpr const char* kScreenName = "sharing";
  // The route names of the pages it opens.
  static constexpr const char* kBuyMoreRoute = "Buy more VPN (share load)";
  static constexpr const char* kShareSubscriptionRoute = "Share Subscription Page";
  static constexpr const char* kAcceptShareRoute = "Accept Share Page";
  static constexpr const char* kServerSettingsRoute = "Server Settings Page";

  using PropsWidget::PropsWidget;
  // Defined with the view (view/sharing_page_view.cpp).
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
