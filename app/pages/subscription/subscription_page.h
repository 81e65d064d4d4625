#pragma once

// SubscriptionPage (route name "Subscription Page"): the purchase screen for a catalogue
// package, opened by the change-location page with the package, the seats, the further
// locations of the order, the labels of the location or route, the pending order being paid
// again and the callbacks. It closes with true when an order was placed.
//
//   std::optional<bool> placed = co_await MyNavigator::pushToRight<bool>(
//       context, SubscriptionPage::kRouteName, SubscriptionPage::create({.package = package, ...}));
//
// In this build the page shows what would be ordered (key "subscription-page") and places no
// order: its close button (key "subscription-page-close") closes it with false.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/free_tier/free_upsell.h"
#include "app/models/ru_closed_answer.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/pending_order_summary.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// One further location of the order.
struct SubscriptionLocation {
  std::string cityId;
  std::string groupId;

  friend bool operator==(const SubscriptionLocation&, const SubscriptionLocation&) = default;
};

// One leg of a route as the page labels it.
struct SubscriptionRouteLeg {
  std::string city;
  std::string country;
  std::string flag;

  friend bool operator==(const SubscriptionRouteLeg&, const SubscriptionRouteLeg&) = default;
};

struct SubscriptionPageProps {
  toolkit::ui::KeyRef key;
  std::optional<AccountRequestScope> accountScope;
  // The opener's test whether the page's requests are still wanted; empty counts as true.
  CurrencyTest isCurrent;
  VpnPackage package;
  // Told the alternative the backend offered when the location is closed for users in Russia
  // and the user took it (the page then closes with false); empty: not offered.
  std::function<void(RuClosedAlternative)> onRuClosedAlternative;
  std::string countryId;
  std::string cityId;
  std::optional<int> termMonths;
  std::optional<TrialOffer> trialOffer;
  // The account's subscription has this many seats, none free: offer to grow it.
  std::optional<int> initialUpgradeFromQuantity;
  // Seats to buy, when more than one.
  std::optional<int> quantity;
  std::vector<SubscriptionLocation> locations;
  // The catalogue, when the page may offer other locations.
  std::optional<std::vector<VpnCountry>> countries;
  std::optional<PendingOrder> pendingOrder;
  bool kitUnchanged = false;
  std::optional<PendingOrderSummary> pendingSummary;
  bool spendReferral = false;
  std::optional<std::string> selectedLocationLabel;
  std::vector<SubscriptionRouteLeg> selectedRoute;
  bool initialHomeDirect = false;
  // Called with a changed home-direct choice before the purchase; the purchase goes on only
  // when it yields true. Empty: the choice is not sent.
  std::function<toolkit::async::Future<bool>(bool)> onHomeDirectCommit;
  bool initialSharedTab = false;
  bool initialFreeTab = false;
  bool locationNotChosen = false;
  bool showFreeEntry = false;
  std::optional<FreeUpsell> upsell;
};

class SubscriptionPage final
    : public toolkit::ui::PropsWidget<SubscriptionPage, toolkit::ui::StatelessWidget, SubscriptionPageProps> {
 public:
  static constexpr const char* kRouteName = "Subscription Page";
  static constexpr const char* kPageKey = "subscription-page";
  static constexpr const char* kCloseKey = "subscription-page-close";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
