#pragma once

// NopayCheckoutContext: what the free test drive's keep-and-buy flow hands to the purchase
// page when the user keeps the tested route, and what it reads back when the page closes.
// The flow builds a fresh one for every opening of the page: the order plan shown, the
// engine, whether the order is for the shared tab, one-time or trial-first, the home-direct
// switch the card's note changes, and the two operations the page calls back (a changed
// home-direct value, signing a guest in before checkout). The page stores the fresh pricing
// it loaded for the exit-only package in `exitPricing` and sets `action` when the user chose
// something the flow must act on (another location, the exit alone, the shared exit, the
// free tier).
//
//   auto context = std::make_shared<NopayCheckoutContext>();
//   context->plan = plan;
//   ... push the purchase page with it, await it ...
//   if (context->action == NopayCheckoutAction::exitOnly) reopenWith(*plan.exitOnly);

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/price/nopay_order_plan.h"
#include "app/models/vpn_package_model.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/widgets/checkout/page_parts/nopay_checkout_action.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class NopayEngine;

struct NopayCheckoutContext {
  std::optional<NopayOrderPlan> plan;
  // The test drive's engine; none only where a page is opened without one (tests of the page).
  std::shared_ptr<NopayEngine> engine;
  // The pricing the purchase page loaded for the exit-only package; none until it did.
  std::optional<std::vector<Pricing>> exitPricing;
  // The order is for the shared-services tab (also after the user took the shared exit).
  bool shared = false;
  bool preferTrial = false;
  bool oneTime = false;
  // The test drive's price text for one personal exit; none when the engine is off.
  std::optional<std::string> onePrice;
  // Traffic to the home country goes direct; the card's direct note turns it on and off.
  std::shared_ptr<toolkit::async::ValueNotifier<bool>> homeDirect =
      std::make_shared<toolkit::async::ValueNotifier<bool>>(false);
  // Called with the new home-direct value; empty does nothing.
  std::function<void(bool)> onHomeDirectChanged;
  // Signs a guest in from the page; answers the new account scope, none when not signed in.
  // Empty: the page goes on as a guest.
  std::function<toolkit::async::Future<std::optional<AccountRequestScope>>()> ensureSignedIn;
  NopayCheckoutAction action = NopayCheckoutAction::none;

  // A pair plan: the page hides its promo code entry.
  bool hidePromo() const { return plan && plan->pair; }
  // The page offers a subscription rather than a one-time purchase.
  bool subscribe() const { return !oneTime; }
  bool homeDirectOn() const { return homeDirect && homeDirect->value(); }

  // The test drive's checkout card for the purchase page (see checkout/card/). Takes the
  // context as a shared pointer so the card's actions can set `action` later.
  static toolkit::ui::WidgetPtr card(const std::shared_ptr<NopayCheckoutContext>& context, bool offerSharedExit,
                                     bool showCurrencyNote,
                                     std::optional<std::vector<Pricing>> sharedExitPricing = std::nullopt,
                                     std::function<std::string(std::string_view)> catalogPrice = {});
};

}  // namespace korvel::app
