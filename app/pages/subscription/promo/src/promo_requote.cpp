/*
 * Asks for promo quotes on the page's behalf and turns the answers into page state. Quotes go
 * through ownedPromoRequest, which gives each request a token and a test that turns false once the
 * request is outdated. quotePageCart supplies the cart's data for the promo field as well as for
 * requotePromoForCart, which holds _webBusy while it waits and then says whether the checkout goes
 * on. A refused code is either dropped or kept with a message or a refusal mark. The page can
 * change account during a co_await, so the account is checked again before an answer is used.
 */
#include "app/pages/subscription/promo/promo_requote.h"

#include <exception>
#include <utility>

#include "app/pages/checkout_actions/pending_order_openers.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_start.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/pages/subscription/web_checkout/web_message.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/pending_orders_call.h"
#include "app/services/checkout/promo/calls/quote_promo.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

// Every await below takes a named value: g++ 12 destroys temporaries of a co_await
// expression twice.

namespace {

namespace async = toolkit::async;

// Must agree with the helper of the same name behind validPromo, or the re-quote would ask about a
// code that the order does not carry.
bool trialOnRecurringCart(const SubscriptionPageState& page) { return page._trialSelected && page._webRecurring; }

// The web message holds the key; the views translate it.
void showInfo(SubscriptionPageState& page, const char* key) {
  setWebMessage(page, std::string(key), page._trialPageAccountRevision, {.error = false, .info = true});
}

void recordAction(const char* action, const SubscriptionPageState& page) {
  AppActionEvents::send("ui_action", {{"action", action}, {"method", page._webMethod}});
}

// The cart's code is the server's automatic code (as it stands in the cart).
bool automaticCode(const SubscriptionPageState& page, const std::string& code) {
  // The test for empty comes first because an empty cart code would otherwise match an empty
  // automatic code. Unlike promoFromServerAuto, this does not ask whether the present term would
  // still give the code.
  return !page._serverAutoPromoCode.empty() && normalPromoCode(code) == normalPromoCode(page._serverAutoPromoCode);
}

// Dereferences _consumerAccount, so the caller must have checked it. The cart key is taken
// together with the other values, so the quote belongs to exactly the cart it was asked for. A
// one-time cart asks for quantity 1, as promoEligible refuses larger one-time counts.
QuotePromoArgs quoteArgs(const SubscriptionPageState& page, std::string code) {
  const std::optional<Pricing> plan = selectedWebPlan(page);
  QuotePromoArgs args{.scope = *page._consumerAccount,
                      .cartKey = promoCartKey(page),
                      .code = std::move(code),
                      .paymentMethod = page._webMethod,
                      .pricingId = plan ? plan->pricingId : std::string(),
                      .subscribe = page._webRecurring,
                      .quantity = page._webRecurring ? page._webQuantity : 1,
                      .groupId = page.props().countryCode,
                      .cityId = page.props().cityId};
  if (page._sharedTier) args.vpnTier = "shared";
  return args;
}

PromoQuoteRequest quoteRequestFor(QuotePromoArgs args) {
  // The arguments are copied on each call, so the stored request stays whole and can be called
  // again. The test is filled in only here because ownedPromoRequest creates it later.
  return [args = std::move(args)](CurrencyTest isCurrent) {
    QuotePromoArgs call = args;
    call.isWanted = std::move(isCurrent);
    return async::Future<DataOrFailure<PromoQuote>>(quotePromo(std::move(call)));
  };
}

// A refusal that asking again for the same cart may turn into a quote.
bool mayPassLater(const DataOrFailure<PromoQuote>& answer) {
  return !answer.isSuccess() && !promoRefusalIsFinal(answer.code());
}

}  // namespace

async::Task<DataOrFailure<PromoQuote>> ownedPromoRequest(std::shared_ptr<SubscriptionPageState> page,
                                                         PromoQuoteRequest request) {
  const RequestToken token = newRequestToken();
  // Storing the new token is what outdates older requests: their tests compare against it and turn
  // false from here on.
  page->_promoRequestToken = token;
  const std::string cart = promoCartKey(*page);
  // The test holds the page weakly, so a request that keeps it does not keep the page alive.
  std::weak_ptr<toolkit::ui::StateBase> weak = page->weak_from_this();
  CurrencyTest isCurrent = [weak, token, cart] {
    std::shared_ptr<SubscriptionPageState> shown = SubscriptionPageState::mountedPage(weak);
    return shown && shown->_consumerCurrent() && shown->_promoRequestToken == token && promoCartKey(*shown) == cart;
  };
  // The test runs once before asking, so no request goes out for a page that is unmounted or has
  // changed account.
  if (!page->_consumerAccount || !isCurrent()) {
    co_return DataOrFailure<PromoQuote>::expected("account_superseded");
  }
  async::Future<DataOrFailure<PromoQuote>> asked = request(std::move(isCurrent));
  co_return co_await asked;
}

async::Task<DataOrFailure<PromoQuote>> quotePageCart(std::shared_ptr<SubscriptionPageState> page, std::string code) {
  // Comes before quoteArgs, which dereferences the account.
  if (!page->_consumerAccount) co_return DataOrFailure<PromoQuote>::expected("account_superseded");
  PromoQuoteRequest request = quoteRequestFor(quoteArgs(*page, std::move(code)));
  async::Task<DataOrFailure<PromoQuote>> asked = ownedPromoRequest(page, std::move(request));
  co_return co_await asked;
}

async::Task<bool> requotePromoForCart(std::shared_ptr<SubscriptionPageState> page, bool force) {
  // In these cases the order carries no code, so there is nothing to quote and the checkout may go
  // on.
  if (trialOnRecurringCart(*page) || !promoEligible(*page) || page->_promoCode.empty()) co_return true;
  if (!force && validPromo(*page)) co_return true;
  if (page->_webBusy) co_return false;
  if (!selectedWebPlan(*page)) {
    recordAction("gateway_promo_requote_no_plan", *page);
    page->rebuild([&] { showInfo(*page, "checkout_plan_missing"); });
    co_return false;
  }
  // Both values are read before the wait, because the page's state may have changed by the time
  // the answer arrives.
  const bool automatic = promoFromServerAuto(*page);
  const bool wasApplied = page->_appliedPromoCode.has_value();
  page->rebuild([&] {
    page->_webBusy = true;
    setWebMessage(*page, std::nullopt, page->_trialPageAccountRevision);
  });

  std::optional<DataOrFailure<PromoQuote>> last;
  try {
    // At most two tries. Only a refusal that is not final leads to the second; a success or a
    // final refusal ends the loop at once. After two such refusals, last holds the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
      async::Task<DataOrFailure<PromoQuote>> asked = quotePageCart(page, page->_promoCode);
      DataOrFailure<PromoQuote> answer = co_await asked;
      // With the account changed, only the busy flag is released; the answer is not stored. An
      // unmounted page is not rebuilt.
      if (!page->_consumerCurrent()) {
        if (page->mounted()) page->rebuild([&] { page->_webBusy = false; });
        co_return false;
      }
      const bool retry = mayPassLater(answer);
      last = std::move(answer);
      if (!retry) break;
    }
  } catch (...) {
    // A busy flag left set would block the page, since later re-quotes and payWithoutPromo return
    // at once while it is on.
    if (page->mounted()) page->rebuild([&] { page->_webBusy = false; });
    throw;
  }

  bool goOn = false;
  page->rebuild([&] {
    page->_webBusy = false;
    // A success without data is handled like a refusal below.
    if (last->isSuccess() && last->data()) {
      page->_promoQuote = *last->data();
      page->_appliedPromoCode = last->data()->code();
      if (automatic) page->_promoSource = "link";
      goOn = true;
      return;
    }
    // An automatic code that was not applied before this quote is dropped without a message, and
    // the order goes on without it.
    if (automatic && !wasApplied) {
      dropPromoCode(*page);
      goOn = true;
      return;
    }
    recordAction("gateway_promo_requote_failed", *page);
    // The code had been applied, so losing it stops this checkout with a message. The next attempt
    // finds an empty code and passes.
    if (automatic && promoRefusalIsFinal(last->code())) {
      dropPromoCode(*page);
      showInfo(*page, "checkout_promo_requote_failed");
      return;
    }
    showInfo(*page, "checkout_promo_requote_failed");
    // The code stays in the cart here, and this flag brings up the button for paying without it.
    page->_promoFailureShown = true;
  });
  co_return goOn;
}

void onPromoApplied(SubscriptionPageState& page, const PromoApplyEvent& event) {
  if (!page._consumerCurrent()) return;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  json::Json props = {{"action", event.ok ? "promo_applied" : "promo_refused"},
                      {"kind", event.kind},
                      {"source", event.source},
                      {"ok", event.ok}};
  if (!event.ok && event.reason) props["reason"] = *event.reason;
  if (plan) props["pricing_id"] = plan->pricingId;
  props["method"] = page._webMethod;
  props["screen"] = "purchase_page_form";
  AppActionEvents::send("ui_action", props);

  const bool again = event.source == "requote" || event.source == "retry";
  const bool final = promoRefusalIsFinal(event.reason);
  // A refusal may be retried only if it answers a "requote" or "retry" and is not final. The same
  // refusal to a first attempt counts as failed.
  const bool retryable = !event.ok && again && !final;
  const bool automatic = automaticCode(page, event.code);
  page.rebuild([&] {
    // An automatic code goes when its first attempt is refused or the refusal is final. After a
    // re-quote with a passing refusal it stays and gets the retry mark.
    if (!event.ok && automatic && (!again || final)) {
      dropPromoCode(page);
      return;
    }
    // Uses the event's cart key, not the page's: if the cart has changed since, the mark does not
    // match and the refusal does not show for the new cart.
    const std::string mark = event.cartKey + "\n" + normalPromoCode(event.code);
    // At most one of the two marks is set, and a success clears both.
    page._promoFailedKey = !event.ok && !retryable ? std::optional<std::string>(mark) : std::nullopt;
    page._promoRetryKey = retryable ? std::optional<std::string>(mark) : std::nullopt;
    if (retryable && automatic) page._promoFailureShown = true;
    if (event.ok) {
      page._appliedPromoCode = event.code;
      page._promoSource = event.kind;
    }
  });
  // Codes of other kinds, and a mere re-quote, do not take the trial away.
  if (event.ok && (event.kind == "chip" || event.kind == "manual") && event.source != "requote") {
    autoChooseDiscount(page);
  }
}

void autoChooseDiscount(SubscriptionPageState& page) {
  if (!page.mounted() || !promoTrialChoiceVisible(page) || !trialOnRecurringCart(page)) return;
  // validPromo would give nothing here, because this runs only while the trial is selected.
  const PromoQuote* quote = quotedPromo(page);
  if (!quote || quote->code() == page._autoDiscountCode) return;
  // Remembering the code keeps a user who goes back to the trial from being switched again by the
  // same code.
  page._autoDiscountCode = quote->code();
  choosePromoOrTrial(page, /*trial=*/false, /*automatic=*/true);
}

async::Task<void> payWithoutPromo(std::shared_ptr<SubscriptionPageState> page) {
  if (page->_webBusy || !page->_consumerCurrent()) co_return;
  recordAction("gateway_promo_pay_without", *page);
  // The code must be gone before startWebCheckout runs. The dismissed and touched marks keep
  // syncLinkedPromoToTerm from putting a linked or automatic code back.
  page->rebuild([&] {
    page->_promoCode.clear();
    page->_appliedPromoCode.reset();
    page->_promoQuote.reset();
    page->_autoDiscountCode.reset();
    page->_serverAutoPromoCode.clear();
    page->_linkedPromoDismissed = true;
    page->_promoTouched = true;
    setWebMessage(*page, std::nullopt, page->_trialPageAccountRevision);
  });
  // A link left pending could be taken up again, since onPendingPromoLink accepts one for a cart
  // without a code.
  clearPendingPromoLink();
  async::Task<void> started = startWebCheckout(page);
  co_await started;
}

void rescueWithServerPromo(SubscriptionPageState& page, const std::string& code) {
  AppActionEvents::send("ui_action", {{"action", "binding_rescue_promo_offer"},
                                      {"kind", page._lastOrderMethod ? json::Json(*page._lastOrderMethod) : json::Json()},
                                      {"code", code}});
  // The page holds the code before the field is told to apply it, so a quote is asked for a cart
  // that already carries it.
  page.rebuild([&] {
    page._promoCode = code;
    page._appliedPromoCode = code;
    page._bindingRescueShown = false;
    page._webMessage.reset();
  });
  page._promoField->applyChip(code);
}

async::Task<std::optional<std::string>> openPromoPendingOrder(std::shared_ptr<SubscriptionPageState> page,
                                                              PromoBlock block) {
  const bool named = block.pendingOrderId() && !block.pendingOrderId()->empty();
  // Without an order id, only a block for an unpaid order can be followed up.
  if (!named && !block.isUnpaidOrder()) co_return MyAPI::tr("promo_pending_open_failed");
  GetPendingOrdersArgs args{.expectedAccountRevision = page->_trialPageAccountRevision, .lang = MyAPI::languageCode()};
  async::Task<DataOrFailure<std::vector<PendingOrder>>> fetching = getPendingOrders(std::move(args));
  DataOrFailure<std::vector<PendingOrder>> orders = co_await fetching;
  if (!page->_consumerCurrent()) co_return std::nullopt;
  if (!orders.isSuccess() || !orders.data()) co_return MyAPI::tr("promo_pending_open_failed");
  for (const PendingOrder& order : *orders.data()) {
    // With an id, other orders are skipped: for "B" in a list of A and B, A is passed over and B
    // opened. Without an id, the first order in the list is opened.
    if (named && order.invoiceId != *block.pendingOrderId()) continue;
    async::Future<void> opened = openPendingOrder(page->context(), order, page->_consumerAccount, page->consumerTest());
    co_await opened;
    co_return std::nullopt;
  }
  co_return MyAPI::tr("promo_pending_gone");
}

}  // namespace korvel::app
