// The page's lifecycle: initState takes the opener's parameters and starts every load of the
// page's folders, dispose lets go of what the page holds, and the return to the foreground
// refreshes the checkout country and checks on a payment page that was left.

#include <memory>

#include "app/pages/subscription/free_order/free_order.h"
#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_start.h"
#include "app/pages/subscription/rescue/rescue_offers.h"
#include "app/pages/subscription/slots/page_slots.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/start/page_start.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/store_route_view.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/rescue/binding_rescue.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void SubscriptionPageState::initState() {
  _consumerAccount = props().accountScope ? *props().accountScope
                                          : captureAccountRequestScope(MyApiAccountClient::instance());
  _trialPageAccountRevision = MyAPI::accountRevision().value();

  // After the first frame, while the page is still wanted: the home country of the
  // direct-from-home choice. (This platform has no store whose purchases could be restored.)
  _binding = &ui::WidgetsBinding::of(context());
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  _binding->addPostFrameCallback([weak](time::MonoTime) {
    std::shared_ptr<SubscriptionPageState> page = mountedPage(weak);
    if (page && page->_consumerCurrent()) loadPurchaseHomeCountry(page);
  });
  _binding->addObserver(this);
  _unfinishedListener = BindingRescue::externalUnfinished().addListener([weak] {
    if (std::shared_ptr<SubscriptionPageState> page = mountedPage(weak)) onExternalUnfinished(*page);
  });

  applyStartChoices(*this);
  startReferralBalanceLoad(*this);
  startFreeOrderLoads(*this);

  TrialOfferAnalytics::screenView("subscription");
  TrialOfferAnalytics::recordEvent("paywall_shown", {{"placement", "subscription_page"},
                                                    {"source", paywallSource(*this)},
                                                    {"trial", props().trialOffer.has_value()}});

  startPromo(*this);
  startInvitePlanRead(*this);
  syncRuSbpV1DefaultMode(*this);
  if (needsSyntheticPricingRefresh(*this)) refreshSyntheticNopayPricingIfNeeded(self());
  startSlotLoads(*this);
  loadInlineTrialOffer(self());

  // The store route only where a store plug-in is installed; its catalogue is loaded after
  // the first frame and sends the page to the web route when no store answers.
  _webRoute = !storeRouteOffered();
  if (_webRoute == false) {
    _binding->addPostFrameCallback([weak](time::MonoTime) {
      std::shared_ptr<SubscriptionPageState> page = mountedPage(weak);
      if (page && page->_consumerCurrent() && page->_webRoute == false) reloadProducts(page).future().ignore();
    });
  }
  syncLinkedPromoToTerm(*this);
  loadRecurringSubscription(self());
  startCheckoutCountryLoad(*this);
}

void SubscriptionPageState::dispose() {
  const SubscriptionPageProps& props = this->props();
  if (_replacingInvoiceClaimed && _consumerAccount && _consumerAccount->isCurrentNativeSession() &&
      props.pendingPayment && replacingInvoiceId() == props.pendingPayment->invoiceId) {
    setReplacingInvoiceId(std::nullopt);
  }
  _catalogCancel->cancel();
  _sharedQuoteGeneration += 1;
  if (_sharedQuoteTimer) _sharedQuoteTimer->cancel();
  _sharedQuoteTimer.reset();
  if (_binding) _binding->removeObserver(this);
  _binding = nullptr;
  if (_unfinishedListener) BindingRescue::externalUnfinished().removeListener(*_unfinishedListener);
  _unfinishedListener.reset();
  stopRescueTimers(*this);
}

void SubscriptionPageState::didChangeAppLifecycleState(ui::AppLifecycleState state) {
  if (state != ui::AppLifecycleState::resumed || !mounted()) return;
  refreshCheckoutContextOnResume(*this);
  onPaymentReturnResumed(*this);
}

}  // namespace korvel::app
