/*
 * Carries out the choices on the rescue cards: another method, a one-time payment, a handoff to
 * the site, or leaving for another tariff. The payment actions share one path: the cart fields of
 * the page state are rewritten inside a rebuild, the promo is quoted again, and then the web
 * checkout starts. Leaving Cryptomus has its own path, which either starts a new checkout or pays
 * the order already held with the new method. The _webBusy flag keeps two payments from running at
 * once, so the payment paths test it before they change anything.
 */
#include "app/pages/subscription/rescue/rescue_actions.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/payment_return.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/pending/pay_pending_order.h"
#include "app/services/checkout/trial_offer.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/utils/navigation/my_navigator.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

// Compared by exact text with CheckoutMethod::id, so an id spelled differently simply counts as
// not offered.
constexpr const char* kSbp = "payssion_sbp_ru";
constexpr const char* kSberPay = "payssion_sberpay_ru";
constexpr const char* kBankCard = "payssion_bankcard_ru";
constexpr const char* kStripeCard = "stripe_card";

bool hasMethod(const std::vector<CheckoutMethod>& methods, std::string_view id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == id; });
}

// The order of ids is the order of preference: the first one that webMethods lists wins, and no
// match gives nullopt.
std::optional<std::string> firstOffered(const SubscriptionPageState& page, std::initializer_list<const char*> ids) {
  const std::vector<CheckoutMethod> methods = webMethods(page);
  for (const char* id : ids) {
    if (hasMethod(methods, id)) return std::string(id);
  }
  return std::nullopt;
}

std::string lastMethod(const SubscriptionPageState& page) { return page._lastOrderMethod.value_or(""); }

// Pays once from now on, with the method the caller sets: the user's own explicit choice, so
// later automatic method and mode choices leave it alone.
void makeOneTimeCart(SubscriptionPageState& page) {
  page._storeSubscription = false;
  page._webRecurring = false;
  page._trialSelected = false;
  page._webModeChosen = true;
  page._webModeTouched = true;
  page._ruSbpDefaultApplied = false;
  page._webMethodTouched = true;
}

// A rescue payment: the card goes, the return check is off, the message is cleared, the promo
// is quoted again for the new cart and only then does the checkout start.
async::Task<void> rescuePayment(std::shared_ptr<SubscriptionPageState> page, json::Json properties,
                                std::function<void(SubscriptionPageState&)> change) {
  // A null page is a valid way to ask for nothing. The busy test stands before the event, so a
  // second tap during a payment is neither reported nor applied.
  if (!page || page->_webBusy) co_return;
  AppActionEvents::send("ui_action", properties);
  page->rebuild([&] {
    // The change runs inside the rebuild, together with hiding the card, so the page redraws once
    // with the new cart and without the card.
    change(*page);
    page->_bindingRescueShown = false;
    page->_awaitingPaymentReturn = false;
    page->_webMessage.reset();
  });
  // A false result ends the action without a checkout, but the cart changes made above stay on the
  // page.
  async::Task<bool> requoting = requotePromoForCart(page);
  if (!co_await requoting) co_return;
  async::Task<void> checkout = startWebCheckout(page);
  co_await checkout;
}

// The choice is written to the shared checkout context before the pop, because the pop itself
// carries only false. Without a context, or on an unmounted page, nothing is sent and the page
// stays.
void leaveForExit(SubscriptionPageState& page, const char* action, NopayCheckoutAction choice) {
  const std::shared_ptr<NopayCheckoutContext>& context = page.props().nopayCheckout;
  if (!context || !page.mounted()) return;
  AppActionEvents::send("ui_action", {{"action", action}, {"kind", lastMethod(page)}});
  context->action = choice;
  MyNavigator::pop(page.context(), false);
}

}  // namespace

// The country decides before the language. "RU" is Russian even on an English page, and a known
// foreign code is not Russian even on a "ru" page. Only a code that is neither lets the page
// language decide.
bool isRussianCheckout(const SubscriptionPageState& page) {
  const std::string country = effectiveCheckoutCountry(page);
  if (country == "RU") return true;
  return !isKnownForeignCountryCode(country) && pageLanguageCode(page) == "ru";
}

void rescueOnSite(SubscriptionPageState& page) {
  AppActionEvents::send("ui_action", {{"action", "binding_rescue_site"}, {"kind", lastMethod(page)}});
  // The future is dropped, so this returns without waiting for the handoff and its result reaches
  // nobody here.
  openWebOrderHandoff(page.self(), "binding_rescue").future().ignore();
}

// Changes only the method: unlike the two actions below, it leaves the recurring and trial flags
// alone, so a subscription cart stays a subscription.
async::Task<void> rescueWithSberPay(std::shared_ptr<SubscriptionPageState> page) {
  // Built before the page pointer is moved, since lastMethod reads the page. The page must not be
  // null here: it is dereferenced before rescuePayment can test it.
  json::Json properties = {{"action", "binding_rescue_sberpay"}, {"kind", lastMethod(*page)}};
  return rescuePayment(std::move(page), std::move(properties), [](SubscriptionPageState& p) {
    p._webMethod = kSberPay;
    p._webMethodTouched = true;
  });
}

async::Task<void> rescueWithMirCard(std::shared_ptr<SubscriptionPageState> page) {
  json::Json properties = {{"action", "binding_rescue_mir_card"}, {"kind", lastMethod(*page)}};
  return rescuePayment(std::move(page), std::move(properties), [](SubscriptionPageState& p) {
    // The cart is turned into a one-time purchase and only then gets its method; makeOneTimeCart
    // leaves _webMethod to its caller.
    makeOneTimeCart(p);
    p._webMethod = kBankCard;
  });
}

async::Task<void> rescueWithSbpOneTime(std::shared_ptr<SubscriptionPageState> page) {
  const std::optional<std::string> target = sbpOnceTargetMethod(*page);
  // This function is not a coroutine and must still return a task, so with no target it passes a
  // null page, which rescuePayment ends at once without an event or a change.
  if (!target) return rescuePayment(nullptr, {}, {});
  json::Json properties = {
      {"action", "binding_rescue_sbp_once"}, {"kind", lastMethod(*page)}, {"target_method", *target}};
  return rescuePayment(std::move(page), std::move(properties), [method = *target](SubscriptionPageState& p) {
    makeOneTimeCart(p);
    p._webMethod = method;
  });
}

// Picks from the one-time table, and the result need not be SBP. The last order's method wins if
// the table has it, then SBP, then the first entry. After a "stripe_card" order the answer is
// "stripe_card" when that is available, and SBP when it is not but SBP is.
std::optional<std::string> sbpOnceTargetMethod(const SubscriptionPageState& page) {
  const std::vector<CheckoutMethod> offered = availableWebMethods(oneTimeWebMethodTable());
  if (offered.empty()) return std::nullopt;
  if (page._lastOrderMethod && hasMethod(offered, *page._lastOrderMethod)) return page._lastOrderMethod;
  if (hasMethod(offered, kSbp)) return std::string(kSbp);
  return offered.front().id;
}

// One sign of a recurring cart or order is enough, but a crypto-only country or an empty one-time
// table vetoes it. The last test matches the one in sbpOnceTargetMethod, so an offered pay-once
// button has a target at that moment.
bool recurringRescueOffered(const SubscriptionPageState& page) {
  return (page._webRecurring || page._trialSelected || page._lastOrderRecurring) &&
         !isCryptoOnlyCheckoutCountry(page._checkoutCountry) &&
         !availableWebMethods(oneTimeWebMethodTable()).empty();
}

std::optional<std::string> preferredCryptomusFallbackSbpMethod(const SubscriptionPageState& page) {
  return firstOffered(page, {kSbp, kSberPay});
}

std::optional<std::string> preferredCryptomusFallbackCardMethod(const SubscriptionPageState& page) {
  // Both lists hold the same two methods; the country only decides which card is tried first.
  if (isRussianCheckout(page)) return firstOffered(page, {kBankCard, kStripeCard});
  return firstOffered(page, {kStripeCard, kBankCard});
}

async::Task<void> switchFromCryptomusTo(std::shared_ptr<SubscriptionPageState> page, std::string method) {
  if (page->_webBusy || !page->_consumerCurrent()) co_return;
  AppActionEvents::send("ui_action", {{"action", "cryptomus_unpaid_switch"}, {"method", method}});
  // Copied before the field is reset below, because continueHeldOrder still needs the order.
  const std::optional<PendingOrder> held = page->_cryptomusPendingOrder;
  page->rebuild([&] {
    page->_webRecurring = false;
    page->_trialSelected = false;
    page->_webMethod = method;
    page->_webMethodTouched = true;
    page->_cryptomusPromptShown = false;
    page->_bindingRescueShown = false;
    page->_webMessage.reset();
  });
  // A new checkout starts when no order is held or when paysPendingInvoice says so; the held order
  // then stays on the page. Otherwise that order is paid with the new method.
  if (!held || paysPendingInvoice(*page)) {
    async::Task<void> checkout = startWebCheckout(page);
    co_await checkout;
    co_return;
  }
  // Cleared before the wait, so a later switch does not find the same order here again.
  page->_cryptomusPendingOrder.reset();
  async::Task<void> continuing = continueHeldOrder(page, *held, method);
  co_await continuing;
}

async::Task<void> continueHeldOrder(std::shared_ptr<SubscriptionPageState> page, PendingOrder order,
                                    std::string method) {
  if (!page->_consumerCurrent() || page->_webBusy) co_return;
  AppActionEvents::send("ui_action",
                        {{"action", "checkout_recovery_continue"}, {"method", method}, {"invoice_id", order.invoiceId}});
  if (order.subscription) {
    // A subscription keeps the method it was made with: a new order takes the new one.
    page->rebuild([&] {
      page->_checkoutHeld = false;
      page->_heldMethod.reset();
      // Set again on purpose: switchFromCryptomusTo has just turned it off, and the new order must
      // stay a subscription.
      page->_webRecurring = true;
      page->_webMethod = method;
    });
    async::Task<void> checkout = startWebCheckout(page);
    co_await checkout;
    co_return;
  }
  page->rebuild([&] {
    page->_checkoutHeld = false;
    page->_heldMethod.reset();
    page->_cryptomusPromptShown = false;
    page->_lastOrderMethod = method;
    // Raised before the request goes out, so the rescue actions that test it refuse to start until
    // it is lowered.
    page->_webBusy = true;
    page->_webMessage.reset();
  });
  // The account revision and the consumer test are taken before the wait, so the guard after it
  // can tell whether the answer still belongs to the same account.
  const int revision = page->_trialPageAccountRevision;
  const CurrencyTest isCurrent = page->consumerTest();
  PayPendingOrderArgs args{.orderId = order.invoiceId,
                           .paymentMethod = method,
                           .accountScope = page->_consumerAccount,
                           .accountRevision = revision,
                           .isCurrent = isCurrent};
  async::Task<DataOrFailure<std::string>> paying = payPendingOrder(std::move(args));
  const DataOrFailure<std::string> paid = co_await paying;
  if (!guardWebCheckout(*page, isCurrent, revision)) co_return;
  // An empty address counts as a failure, just like no data, and falls through to the message
  // below.
  if (paid.data() && !paid.data()->empty()) {
    async::Task<void> opening = openWebPayment(page, *paid.data(), "gateway", revision, isCurrent, order.invoiceId);
    co_await opening;
    co_return;
  }
  // Lowers the busy flag so the user can act again, offers the order handoff, and shows the
  // failure's own message or a general text if it has none.
  page->rebuild([&] {
    page->_webBusy = false;
    page->_orderHandoffShown = true;
    setWebMessage(*page, paid.message().value_or(MyAPI::tr("unexpected_error")), revision);
  });
}

void switchToNopaySinglePersonalExit(SubscriptionPageState& page) {
  leaveForExit(page, "nopay_pair_downsell_personal_1x", NopayCheckoutAction::exitOnly);
}

void switchToNopaySharedExit(SubscriptionPageState& page) {
  leaveForExit(page, "nopay_pair_downsell_shared", NopayCheckoutAction::sharedExitOnly);
}

}  // namespace korvel::app
