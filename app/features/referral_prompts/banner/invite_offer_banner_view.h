#pragma once

// InviteOfferBannerView (key "invite-offer-banner"): the home screen's banner for a user who
// arrived through an invitation that named a plan: the plan, the invite's discount or code,
// a description and an order button ("invite-offer-order", which runs onOrder, the home
// screen's add-a-service action), with a close button ("invite-offer-close") that hides
// every such banner until a new plan is stored. It takes no space while the server switch
// (InviteOfferBanner::serverEnabled) is off, without a pending invite, or once dismissed,
// and follows ReferralLinks' plan revision and the switch as they change.
//
//   InviteOfferBannerView::create({.onOrder = [page] { page->_addNewServer().ignore(); }})

#include <functional>

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct InviteOfferBannerViewProps {
  toolkit::ui::KeyRef key;
  std::function<void()> onOrder;
  // Around the banner while it shows.
  toolkit::ui::EdgeInsets padding;
};

class InviteOfferBannerView final
    : public toolkit::ui::PropsWidget<InviteOfferBannerView, toolkit::ui::StatefulWidget, InviteOfferBannerViewProps> {
 public:
  static constexpr const char* kKey = "invite-offer-banner";
  static constexpr const char* kOrderKey = "invite-offer-order";
  static constexpr const char* kCloseKey = "invite-offer-close";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
