#pragma once

// SubscriptionPage (route name "Subscription Page"): the screen on which the user buys VPN
// service — a personal location, seats on a shared service, extra seats for a subscription
// being upgraded, one-time periods for several places, a paired entry for an exit, the
// location a free test drive ran on, or the free tier. It pays through a payment gateway in
// the browser (this platform has no app store, so the page always takes the web route) and
// closes with true when an order was placed or the free order connected.
//
//   std::optional<bool> placed = co_await MyNavigator::pushToRight<bool>(
//       context, SubscriptionPage::kRouteName, SubscriptionPage::create({.package = package, ...}));
//
// Its state, with every field the page's flows share, is SubscriptionPageState
// (state/subscription_page_state.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checkout/nopay_checkout_context.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/ru_closed_answer.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/checkout/pending_order.h"
#include "app/services/checkout/pending_order_summary.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// One further location of a multi-location order (its group id and city id).
struct SubscriptionLocation {
  std::string cityId;
  std::string groupId;

  friend bool operator==(const SubscriptionLocation&, const SubscriptionLocation&) = default;
};

// One leg of a route as the route banner labels it.
struct SubscriptionRouteLeg {
  std::string city;
  std::string country;
  std::string flag;

  friend bool operator==(const SubscriptionRouteLeg&, const SubscriptionRouteLeg&) = default;
};

// A pending payment being paid again: its tier ("shared" or "personal"), the exit service id
// when it buys an entry, why its last payment failed, the invoice the new order replaces, its
// term and whether it was a subscription.
struct PendingPayment {
  std::string tier = "personal";
  std::optional<int> exitServiceId;
  std::optional<PendingPaymentFailure> failure;
  std::string invoiceId;
  std::optional<int> termMonths;
  bool subscription = false;
  // The order itself, when the opener has it (its pricing, locations and quantity).
  std::optional<PendingOrder> order;

  bool shared() const { return tier == "shared"; }
  // The record of an unpaid order as the change-location page hands it over.
  static PendingPayment fromOrder(const PendingOrder& order);

  friend bool operator==(const PendingPayment&, const PendingPayment&) = default;
};

struct SubscriptionPageProps {
  toolkit::ui::KeyRef key;
  // The location package being bought: its names and pricing.
  VpnPackage package;
  // The location's country code (its group id) and city id; either one starts the free-slot
  // load.
  std::optional<std::string> countryCode;
  std::optional<std::string> cityId;
  // Several locations ordered together; two or more set the web quantity to their number.
  std::vector<SubscriptionLocation> locations;
  // Initial number of locations or seats (at most 20).
  std::optional<int> quantity;
  std::optional<int> initialTermMonths;
  // Seats of the subscription being upgraded (the order adds seats to it).
  std::optional<int> initialUpgradeFromQuantity;
  // A trial offered at checkout: the page opens on the trial checkout.
  std::optional<TrialOffer> trialOffer;
  std::optional<bool> preferTrial;
  // Prefilled promo code (trimmed and upper-cased at start).
  std::optional<std::string> promoCode;
  // The exit a paired entry is bought for.
  std::optional<int> exitServiceId;
  bool initialFreeTab = false;
  bool initialSharedTab = false;
  bool offerFreeChoice = false;
  // No location is chosen yet: the page shows the choose-location hint instead of plans.
  bool locationUnchosen = false;
  // Country and city joined by " · ", shown in the route banner.
  std::optional<std::string> selectedLocationLabel;
  std::vector<SubscriptionRouteLeg> selectedRoute;
  bool initialHomeDirect = false;
  // Called with the home-direct choice before an order is created; the order goes on only
  // when it yields true. Empty: the choice is not sent.
  std::function<toolkit::async::Future<bool>(bool)> onHomeDirectCommit;
  bool useReferralBalance = false;
  // The free-tier upsell that opened the page.
  std::optional<FreeUpsell> upsell;
  // The checkout context of a free test drive being kept.
  std::shared_ptr<NopayCheckoutContext> nopayCheckout;
  std::optional<PendingPayment> pendingPayment;
  // The pending order's selection is unchanged (its failure may be shown).
  bool kitUnchanged = false;
  std::optional<PendingOrderSummary> pendingSummary;
  // The location catalogue, for picking slot locations.
  std::optional<std::vector<VpnCountry>> catalog;
  // Called after an order was created.
  std::function<void()> onOrderCreated;
  // A store product to buy at once, and the call after a delivered store purchase (only where
  // a store exists).
  std::optional<std::string> autoPurchaseProductId;
  std::function<void()> onStorePurchased;
  // Told the alternative the backend offered when the location is closed for users in Russia
  // and the user took it (the page then closes with false); empty: not offered.
  std::function<void(RuClosedAlternative)> onRuClosedAlternative;
  // The account scope of every request; captured at start when absent.
  std::optional<AccountRequestScope> accountScope;
  // The opener's own test whether the page's results are still wanted; empty counts as true.
  CurrencyTest isCurrent;
};

class SubscriptionPage final
    : public toolkit::ui::PropsWidget<SubscriptionPage, toolkit::ui::StatefulWidget, SubscriptionPageProps> {
 public:
  static constexpr const char* kRouteName = "Subscription Page";
  static constexpr const char* kPageKey = "subscription-page";
  // The back button of the page's app bar: closes it without an order.
  static constexpr const char* kCloseKey = "subscription-page-close";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
