#pragma once

// StoreTrialNotice: the terms of an auto-renewing store subscription, in a bordered card.
// With a trial (the offer has one and checkout still allows trials for this account): a gift
// icon and "store_trial_title", the line "store_trial_then" and "store_renewal_disclosure";
// otherwise "store_recurring_price" and "store_paid_renewal_disclosure". The price lines get
// the offer's price and its period's label. Last the text button "store_manage_subscription"
// ("store-manage-subscription"), which opens the store's subscription management in an
// external application. Only store offers make one, so on a platform without an app store it
// never shows.
//
//   StoreTrialNotice::create({.offer = *selectedOffer});

#include <string>
#include <string_view>

#include "app/services/store/offer/store_offer.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct StoreTrialNoticeProps {
  toolkit::ui::KeyRef key;
  StoreOffer offer;
};

class StoreTrialNotice final
    : public toolkit::ui::PropsWidget<StoreTrialNotice, toolkit::ui::StatelessWidget, StoreTrialNoticeProps> {
 public:
  static constexpr const char* kManageKey = "store-manage-subscription";
  // The store's own page for managing subscriptions.
  static constexpr const char* kManageUrl = "https://apps.store.korvelvpn.test/account/subscriptions";

  // The translation key of an ISO 8601 billing period ("P1M", "P3M", "P6M", "P1Y" or "P12M");
  // any other code comes back unchanged.
  static std::string periodLabel(std::string_view period);
  // The period code of a term in months, as gateway trials name it ("P" + months + "M").
  static std::string monthsPeriod(int months);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
