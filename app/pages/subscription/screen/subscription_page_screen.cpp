// The page's build: which view shows in which state. A held checkout hides everything else;
// a trial offer in play (not the inline one accepted into the form) shows the trial checkout;
// a package without web plans the website order view; the web route the in-app checkout view;
// the store route (only where a store plug-in is installed) the store-route view.

#include <memory>
#include <optional>

#include "app/pages/subscription/checkout_view/in_app_checkout_view.h"
#include "app/pages/subscription/screen/checkout_hold.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/rescue/rescue_actions.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/store/store_route_view.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/trial/trial_cards.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/website_order_view.h"
#include "app/widgets/checkout/recovery/checkout_recovery_view.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/pop_scope.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The held method may be continued in the app (and on the website) unless it is a wallet
// the app cannot pay with.
bool heldMethodContinues(const SubscriptionPageState& page) {
  return page._heldMethod && *page._heldMethod != "applepay" && *page._heldMethod != "googlepay";
}

ui::WidgetPtr recoveryView(SubscriptionPageState& page) {
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  std::function<void(const PendingOrder&)> onContinue;
  std::function<void()> onOpenWebOrder;
  if (heldMethodContinues(page)) {
    const std::string method = *page._heldMethod;
    onContinue = [weak, method](const PendingOrder& order) {
      if (std::shared_ptr<SubscriptionPageState> p = SubscriptionPageState::mountedPage(weak)) {
        continueHeldOrder(p, order, method);
      }
    };
    if (page._webRoute == true) {
      onOpenWebOrder = [weak] {
        if (std::shared_ptr<SubscriptionPageState> p = SubscriptionPageState::mountedPage(weak)) {
          openWebOrderHandoff(p, "checkout_recovery");
        }
      };
    }
  }
  // A screen of its own (its top bar closes the page).
  return CheckoutRecoveryView::create({.accountScope = page._consumerAccount,
                                                    .isCurrent = page.consumerTest(),
                                                    .onContinue = std::move(onContinue),
                                                    .onBack =
                                                        [weak] {
                                                          if (auto p = SubscriptionPageState::mountedPage(weak)) {
                                                            releaseCheckoutHold(*p);
                                                          }
                                                        },
                                                    .onOpenWebOrder = std::move(onOpenWebOrder),
                                                    .autoRecheck = page._holdCause != "server_error"});
}

// A trial checkout the page brought up itself (the inline offer): the back gesture leaves the
// trial instead of closing the page.
ui::WidgetPtr leavingTrialOnBack(SubscriptionPageState& page, ui::WidgetPtr view) {
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return ui::PopScope::create({.canPop = false,
                               .onPopInvoked =
                                   [weak](bool didPop) {
                                     if (didPop) return;
                                     if (auto p = SubscriptionPageState::mountedPage(weak)) leaveInlineTrial(*p);
                                   },
                               .child = std::move(view)});
}

ui::WidgetPtr progressView(SubscriptionPageState& page, ui::BuildContext& context) {
  return pageScaffold(page, context,
                      ui::Center::create({.key = ui::ValueKey<std::string>::make(kProgressKey),
                                          .child = ui::CircularProgressIndicator::create(
                                              {.color = KorvelPalette::white, .strokeWidth = 3})}));
}

}  // namespace

ui::WidgetPtr SubscriptionPageState::build(ui::BuildContext& context) {
  scheduleInvitePlan(*this);
  if (_checkoutHeld) return recoveryView(*this);
  if (trialOffer(*this) && !inlineTrialInForm(*this)) {
    ui::WidgetPtr view = pageScaffold(*this, context, buildTrialCheckout(*this, context));
    return props().trialOffer ? view : leavingTrialOnBack(*this, std::move(view));
  }
  if (webPlans(*this).empty()) return buildWebsiteOrderView(*this, context);
  if (_webRoute == true) return buildInAppCheckoutView(*this, context);
  if (_webRoute == false) return buildStoreRouteView(*this, context);
  // Only before initState ended.
  return progressView(*this, context);
}

}  // namespace korvel::app
