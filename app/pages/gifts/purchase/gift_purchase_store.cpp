// The store route of the gift purchase page: the gift is reserved on the backend with a store
// intent (under the idempotency key its draft keeps for this form, account and flow), then
// the store is asked to charge that intent, and the page waits for the backend to see the
// gift paid. Three flows share these steps: the App Store (one-off or subscription), the
// Google Play one-off gift (whose backend quote of the listing price must still hold before
// the store is asked) and the Google Play subscription. Every step after a wait first checks
// that the page is still shown and the account of the attempt still current, and drops the
// result otherwise.

#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/records/gift_google_quote.h"
#include "app/features/gifts/store/gift_store_draft.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The flow picked here decides which offers are read, which draft prefix is used, which intent is
// requested, how a failure is treated and which MyPurch call opens the store, so a new value needs
// a branch in each of those places.
enum class StoreFlow { apple, google, googleSubscription };

// How long the store is given to name its region.
constexpr auto kRegionWait = std::chrono::seconds(2);

// What one store attempt keeps for its whole duration.
struct StoreAttempt {
  // An attempt is shared between the coroutines and the callbacks handed to the store, so it
  // outlives payThroughStore and must not hold the page strongly.
  StoreFlow flow = StoreFlow::apple;
  // The account captured when the attempt began. It is consulted on its own where the page may
  // already be gone, and through isCurrent everywhere else.
  AccountRequestScope scope;
  // True while the page is mounted and the scope is still current. A true answer also means the
  // weak page pointer can be locked, which is why the code dereferences the locked pointer right
  // after this test.
  CurrencyTest isCurrent;
  // A copy of the offer, because the page's props are not held across the waits.
  StoreOffer offer;
  std::int64_t termMonths = 0;
  bool bySubscription = false;
  // The store's region (Google Play); empty when unknown.
  std::string region;
  // Null until the preferences have been opened in payThroughStore; removeDraft allows for that.
  std::shared_ptr<Preferences> prefs;
  std::string draftKey;
  // Tells a purchase the buyer canceled from one that merely ended undelivered, so that the
  // completed callback stays quiet after a cancel.
  bool canceled = false;

  // Forgets the draft once it must not be reused, either because the gift went through or because
  // the buyer canceled. The removal is not awaited, so store callbacks can call it from plain
  // functions.
  void removeDraft() const {
    if (prefs) prefs->remove(draftKey).ignore();
  }
};
using Attempt = std::shared_ptr<StoreAttempt>;

// The intent of any flow, with what the Google Play flows add.
struct TakenIntent {
  GiftStoreIntent intent;
  // Filled only by the Google Play one-off flow; continueThroughStore treats a missing quote there
  // as a price mismatch.
  std::optional<GiftGoogleQuote> quote;
  // Filled only by the Google Play subscription flow, where one product id is not enough to
  // identify the plan being bought.
  std::string basePlanId;
};

std::string tr(GiftPurchasePageState& page, const char* key) { return ui::Localizations::of(page.context()).tr(key); }

// Each flow has its own prefix, so a draft begun in one flow is not picked up by another for the
// same account.
std::string_view draftPrefix(StoreFlow flow) {
  switch (flow) {
    case StoreFlow::apple: return kGiftAppleDraftPrefix;
    case StoreFlow::google: return kGiftGoogleDraftPrefix;
    case StoreFlow::googleSubscription: return kGiftGoogleSubscriptionDraftPrefix;
  }
  return kGiftAppleDraftPrefix;
}

// The promo code and offer id a Google Play subscription with a store promo offer sends.
std::optional<GiftStorePromo> promoOf(const GiftPurchasePageState& page, const StoreOffer* promo) {
  // Without a promo offer nothing is added to the payload or the request. With one, a trial sends
  // the fixed id "trial-7-days" whatever its own offerId says, while a non-trial offer sends its
  // offerId, or an empty string when it has none.
  if (!promo) return std::nullopt;
  return GiftStorePromo{.code = page._storePromoLabel.value_or(""),
                        .offerId = promo->trial ? std::string("trial-7-days") : promo->offerId.value_or("")};
}

// Whether the intent is the one this attempt may buy.
bool matches(const StoreAttempt& attempt, const TakenIntent& taken) {
  // Compares the product the backend reserved with the one the page offered, so the store is never
  // asked to charge for a different product than the intent names.
  const bool sameProduct = taken.intent.productId == attempt.offer.productId();
  switch (attempt.flow) {
    case StoreFlow::apple: return sameProduct;
    // A settled intent needs no further charge, so a product differing from the present offer does
    // not matter. If the intent is unsettled, the product must be the same.
    case StoreFlow::google: return taken.intent.isSettled() || sameProduct;
    case StoreFlow::googleSubscription:
      // The base plan is compared as well: an intent for the same product but another base plan is
      // refused. An offer without a base plan matches only an intent whose basePlanId is empty.
      return taken.intent.isSettled() || (sameProduct && taken.basePlanId == attempt.offer.basePlanId.value_or(""));
  }
  return false;
}

Task<DataOrFailure<TakenIntent>> sendIntent(Attempt attempt, GiftIntentForm form, std::string key,
                                            std::optional<GiftStorePromo> promo) {
  // Each branch calls its own endpoint and reduces the reply to a TakenIntent, so the steps after
  // it need not know the reply types. A failed reply keeps its code and message through failureAs,
  // and payThroughStore turns them into the notice.
  switch (attempt->flow) {
    case StoreFlow::apple: {
      Task<DataOrFailure<GiftAppleIntent>> sending = GiftApi::createAppleIntent(
          {.form = std::move(form),
           .idempotencyKey = std::move(key),
           .billing = attempt->bySubscription ? GiftBilling::subscription : GiftBilling::once,
           .accountScope = attempt->scope,
           .isCurrent = attempt->isCurrent});
      DataOrFailure<GiftAppleIntent> reply = co_await sending;
      if (!reply.isSuccess()) co_return reply.failureAs<TakenIntent>();
      // Only the part shared by all flows is kept; quote and basePlanId stay empty for the App
      // Store.
      co_return DataOrFailure<TakenIntent>::data(TakenIntent{.intent = *reply.data()});
    }
    case StoreFlow::google: {
      Task<DataOrFailure<GiftGoogleIntent>> sending = GiftApi::createGoogleIntent({.form = std::move(form),
                                                                                   .idempotencyKey = std::move(key),
                                                                                   .storeRegion = attempt->region,
                                                                                   .accountScope = attempt->scope,
                                                                                   .isCurrent = attempt->isCurrent});
      DataOrFailure<GiftGoogleIntent> reply = co_await sending;
      if (!reply.isSuccess()) co_return reply.failureAs<TakenIntent>();
      // The quote travels beside the common intent because continueThroughStore must test it
      // before the store opens.
      co_return DataOrFailure<TakenIntent>::data(TakenIntent{.intent = *reply.data(), .quote = reply.data()->quote});
    }
    case StoreFlow::googleSubscription: {
      GiftGoogleSubscriptionIntentArgs args{.form = std::move(form),
                                            .idempotencyKey = std::move(key),
                                            .storeRegion = attempt->region,
                                            .accountScope = attempt->scope,
                                            .isCurrent = attempt->isCurrent};
      // The code and the offer id are set together or not at all, from the same promo value that
      // went into the draft payload, so the request agrees with the form its key was kept for.
      if (promo) {
        args.promoCode = promo->code;
        args.storeOfferId = promo->offerId;
      }
      Task<DataOrFailure<GiftGoogleSubscriptionIntent>> sending = GiftApi::createGoogleSubscriptionIntent(std::move(args));
      DataOrFailure<GiftGoogleSubscriptionIntent> reply = co_await sending;
      if (!reply.isSuccess()) co_return reply.failureAs<TakenIntent>();
      co_return DataOrFailure<TakenIntent>::data(
          TakenIntent{.intent = *reply.data(), .basePlanId = reply.data()->basePlanId});
    }
  }
  // Reached only for a value outside the enum. It gives a failure instead of running off the end
  // of the coroutine.
  co_return DataOrFailure<TakenIntent>::expected("", "store_offer_changed");
}

// Ends an attempt before the store is involved: the page becomes usable again with the notice
// shown, and stage and draft stay as they were. The caller must have made sure the page is still
// mounted.
void stopWith(const GiftPurchasePageState::Self& page, const std::string& notice) {
  page->setState([&] {
    page->_busy = false;
    page->_error = notice;
  });
}

// The store's failed outcome: a Google Play one-off gift whose offer changed is a price
// mismatch; any other failure is shown and the gift checked, the draft kept (the same form
// tried again reaches the same gift).
void storeFailed(const GiftPurchasePageState::Weak& weak, const Attempt& attempt, const std::string& message) {
  // Store callbacks can arrive long after the page was left or the account switched; such a late
  // failure is dropped before the page is touched.
  if (!attempt->isCurrent()) return;
  GiftPurchasePageState::Self page = weak.lock();
  // The failure arrives as display text only, so the case is recognized by comparing it with the
  // page's own translation of store_offer_changed. The text passed in must therefore be that same
  // translation, or the failure takes the ordinary path below.
  if (attempt->flow == StoreFlow::google && message == tr(*page, "store_offer_changed")) {
    // No product id is passed, so _storePriceMismatch records no analytics event for this case,
    // and without a quote it shows the price mismatch notice and not the expiry one.
    page->_storePriceMismatch(attempt->prefs, attempt->draftKey, std::nullopt, std::nullopt);
    return;
  }
  page->setState([&] { page->_error = message; });
  // The store may report a failure although the payment went through, so the gift's state is asked
  // from the backend as well.
  GiftPurchasePageState::_checkOnce(weak).ignore();
}

StoreGiftPurchase storePurchase(const GiftPurchasePageState::Weak& weak, const Attempt& attempt, std::string clientId,
                                const TakenIntent& taken) {
  // The callbacks capture the page weakly and the attempt strongly: a pending purchase does not
  // keep the page alive, but it keeps the scope, draft key and canceled flag that the callbacks
  // need.
  return StoreGiftPurchase{
      .account = attempt->scope,
      .clientId = std::move(clientId),
      .intentId = taken.intent.invoiceId,
      .storeAccountToken = taken.intent.storeAccountToken,
      .isCurrent = attempt->isCurrent,
      .offer = attempt->offer,
      .canceled =
          [weak, attempt] {
            // Set before the currency test so that completed sees the cancel in any case.
            attempt->canceled = true;
            if (!attempt->isCurrent()) return;
            // After a cancel the draft's key must not be used again, so the draft goes before the
            // page returns to the form.
            attempt->removeDraft();
            GiftPurchasePageState::Self page = weak.lock();
            // A page opened to resume a gift has no form to go back to, so it closes; otherwise
            // the gift is forgotten and the form shown again.
            if (page->resuming()) {
              ui::Navigator::of(page->context()).maybePop();
              return;
            }
            page->setState([&] {
              page->_created.reset();
              page->_stage = GiftPurchasePageState::Stage::form;
              page->_busy = false;
            });
          },
      .failed = [weak, attempt](const std::string& message) { storeFailed(weak, attempt, message); },
      .completed =
          [weak, attempt](bool delivered) {
            if (!attempt->isCurrent()) return;
            GiftPurchasePageState::Self page = weak.lock();
            // Delivered means the draft has done its work. One check is made at once and polling
            // is started too, because the backend may learn of the payment a little later.
            if (delivered) {
              attempt->removeDraft();
              GiftPurchasePageState::_checkOnce(weak).ignore();
              page->_poll();
              return;
            }
            // An undelivered completion after a cancel was already handled by the canceled
            // callback; without this test the form would show a pending notice for a purchase the
            // buyer gave up.
            if (attempt->canceled) return;
            const std::string notice = tr(*page, "store_activation_pending");
            page->setState([&] { page->_error = notice; });
            // The draft is kept here, since the purchase may still go through and a retry should
            // reach the same gift.
            GiftPurchasePageState::_checkOnce(weak).ignore();
          }};
}

// Takes a matching intent to the store and handles its outcomes.
Task<> continueThroughStore(GiftPurchasePageState::Weak weak, Attempt attempt, TakenIntent taken) {
  GiftPurchasePageState::Self me = weak.lock();
  // Refers into the coroutine's own copy of taken, so it stays valid across the waits below.
  const GiftStoreIntent& intent = taken.intent;
  // The page moves to waiting before the store opens, so that the status checks and polling
  // started by the callbacks have a gift id to work with.
  me->setState([&] {
    me->_created = GiftCreated{.giftId = intent.giftId, .paymentUrl = ""};
    me->_stage = GiftPurchasePageState::Stage::waiting;
    me->_busy = false;
  });

  if (intent.isSettled()) {
    // An earlier attempt went through: the backend has the gift already.
    const CheckoutDecision& checkout = me->widget().props.checkout;
    AppActionEvents::send("gift_checkout_recovered", {{"gift_id", intent.giftId},
                                                      {"term_months", attempt->termMonths},
                                                      {"method", me->_method},
                                                      {"checkout", std::string(checkout.analyticsValue())},
                                                      {"reason", std::string(analyticsText(checkout.reason))}});
    // The strong pointer is dropped before each wait so that the coroutine does not keep a closed
    // page alive; it is locked again afterwards.
    me.reset();
    Task<bool> checking = GiftPurchasePageState::_checkOnce(weak);
    const bool done = co_await checking;
    // Tests the account scope alone, not isCurrent: if the page was closed during the check, the
    // finished gift's draft is still removed, but a draft is left alone once the account has
    // changed.
    if (done && attempt->scope.isCurrent()) attempt->removeDraft();
    if (!attempt->isCurrent() || done) co_return;
    me = weak.lock();
    const std::string notice = tr(*me, "store_activation_pending");
    me->setState([&] { me->_error = notice; });
    // The intent is settled but the check is not done yet, so the page shows the pending notice
    // and keeps asking. The store is not opened on this path, which prevents a second charge.
    me->_poll();
    co_return;
  }

  if (attempt->flow == StoreFlow::google) {
    // The listing price the backend quoted must still be the store's for this very term.
    const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
    // The tests run in this order so that a missing quote is never read. For example, an attempt
    // for 12 months with a quote for 6 is a mismatch even if the price would fit; with equal
    // terms, the quote must still admit this offer in this region at the present time.
    if (!taken.quote || taken.quote->termMonths != attempt->termMonths ||
        !taken.quote->admits(attempt->offer, attempt->region, now)) {
      me->_storePriceMismatch(attempt->prefs, attempt->draftKey, attempt->offer.productId(), taken.quote);
      co_return;
    }
  }

  // Cleared before the purchase starts, so that only a cancel of this purchase silences its
  // completion.
  attempt->canceled = false;
  me.reset();
  // The account is read just before the purchase because the store call needs its client id.
  GetAccountInfoArgs accountArgs{.accountScope = attempt->scope, .forCheckout = true, .isCurrent = attempt->isCurrent};
  Task<DataOrFailure<AccountInfo>> reading = getAccountInfo(std::move(accountArgs));
  DataOrFailure<AccountInfo> account = co_await reading;
  if (!attempt->isCurrent()) co_return;
  me = weak.lock();
  if (!account.isSuccess() || !account.data()) {
    const std::string notice = account.message().value_or(tr(*me, "store_activation_pending"));
    me.reset();
    // The one-off Google Play flow goes through storeFailed, so a message equal to
    // store_offer_changed becomes a price mismatch here too. The pointer was released above
    // because storeFailed locks the page itself.
    if (attempt->flow == StoreFlow::google) {
      storeFailed(weak, attempt, notice);
      co_return;
    }
    me = weak.lock();
    me->setState([&] { me->_error = notice; });
    me.reset();
    GiftPurchasePageState::_checkOnce(weak).ignore();
    co_return;
  }

  StoreGiftPurchase purchase = storePurchase(weak, attempt, account.data()->clientId(), taken);
  switch (attempt->flow) {
    case StoreFlow::apple:
      // The App Store call is chosen by the product being bought, not by the bySubscription flag,
      // so it follows the offer's product id.
      if (isGiftSubscriptionStoreProduct(attempt->offer.productId())) {
        MyPurch::buyGiftSubscriptionApple(std::move(purchase));
      } else {
        MyPurch::buyGiftApple(std::move(purchase));
      }
      break;
    case StoreFlow::google: MyPurch::buyGiftGoogle(std::move(purchase)); break;
    case StoreFlow::googleSubscription: MyPurch::buyGiftSubscriptionGoogle(std::move(purchase)); break;
  }
}

// The pay flow's common steps: the offer, the region, the draft, the intent.
Task<> payThroughStore(GiftPurchasePageState::Weak weak, StoreFlow flow, std::int64_t termMonths, bool bySubscription) {
  GiftPurchasePageState::Self me = weak.lock();
  // The weak pointer may already be empty when the task starts, and a page that is no longer
  // mounted has no context to translate or redraw with.
  if (!me || !me->mounted()) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Captures the page weakly; a strong capture would tie the page's life to the attempt and to the
  // pending store callbacks.
  const CurrencyTest isCurrent = [weak, scope] {
    GiftPurchasePageState::Self page = weak.lock();
    return page && page->mounted() && scope.isCurrent();
  };
  const GiftPurchasePageProps& props = me->widget().props;
  // The pointer belongs to the page and is only used until me is released; the offer itself is
  // copied into the attempt below.
  const StoreOffer* promo = flow == StoreFlow::googleSubscription ? me->activeGiftPromo() : nullptr;
  const GiftStoreOffers& offers = flow == StoreFlow::google ? props.googleOffers
                                  : flow == StoreFlow::googleSubscription
                                      ? props.googleSubscriptionOffers
                                      : (bySubscription ? props.appleSubscriptionOffers : props.appleOffers);
  const auto found = offers.find(termMonths);
  // A promo offer stands in for the listed one, so a term missing from the map stops the attempt
  // only when there is no promo. This also makes the read of found->second below valid.
  if (!promo && found == offers.end()) {
    stopWith(me, tr(*me, "store_offer_changed"));
    co_return;
  }
  auto attempt = std::make_shared<StoreAttempt>(StoreAttempt{.flow = flow,
                                                             .scope = scope,
                                                             .isCurrent = isCurrent,
                                                             .offer = promo ? *promo : found->second,
                                                             .termMonths = termMonths,
                                                             .bySubscription = bySubscription});
  // Taken once, before the first wait, so that the draft payload and the request describe the same
  // form even if the buyer edits it meanwhile.
  const GiftIntentForm form = me->intentForm();
  const std::optional<GiftStorePromo> promoMark = promoOf(*me, promo);
  me.reset();

  if (flow != StoreFlow::apple) {
    Task<std::string> asking = GiftPurchasePageState::_googleRegion();
    std::string region = co_await asking;
    if (!isCurrent()) co_return;
    // A region that giftRegionCode rejects, including after a timeout, stops the one-off gift,
    // whose quote check depends on it. The subscription goes on with an empty region instead.
    if (!giftRegionCode(region)) {
      if (flow == StoreFlow::google) {
        me = weak.lock();
        stopWith(me, tr(*me, "store_offer_changed"));
        co_return;
      }
      region.clear();
    }
    attempt->region = std::move(region);
  }

  // The payload ties the draft to what is being bought: the form, whether it is a subscription,
  // and the promo. The key is requested for exactly this content.
  const std::string payload =
      giftStorePayload(form, {.subscription = flow == StoreFlow::googleSubscription || bySubscription, .promo = promoMark});
  attempt->draftKey = giftDraftKey(draftPrefix(flow), giftDraftOwner(scope));
  toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  attempt->prefs = co_await opening;
  if (!isCurrent()) co_return;
  // Every call is made before it is awaited: no temporary lives inside an awaited expression.
  Task<std::optional<std::string>> keeping = GiftPromoAttempt::key(attempt->prefs, attempt->draftKey, payload);
  std::optional<std::string> key = co_await keeping;
  if (!isCurrent()) co_return;
  // Without a stored key the backend is not asked at all, since a retry could then not be
  // recognized as the same reservation.
  if (!key) {
    if (GiftPurchasePageState::Self page = weak.lock()) page->failedDraft();
    co_return;
  }
  Task<DataOrFailure<TakenIntent>> reserving = sendIntent(attempt, form, *key, promoMark);
  DataOrFailure<TakenIntent> reply = co_await reserving;
  if (!isCurrent()) co_return;
  me = weak.lock();
  // The intent is read only after success. A reply for another product or plan is treated as a
  // changed offer, and the store is not opened for it.
  if (!reply.isSuccess() || !matches(*attempt, *reply.data())) {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
    stopWith(me, reply.isSuccess() ? t.tr("store_offer_changed") : giftErrorText(t, reply.code(), reply.message()));
    co_return;
  }
  me.reset();
  Task<> continuing = continueThroughStore(weak, attempt, *reply.data());
  co_await continuing;
}

}  // namespace

// Separate from stopWith because it tests for a mounted page itself and gives the pending notice.
void GiftPurchasePageState::failedDraft() {
  if (!mounted()) return;
  const std::string notice = tr(*this, "store_activation_pending");
  setState([&] {
    _busy = false;
    _error = notice;
  });
}

Task<> GiftPurchasePageState::_payApple(Weak weak, std::int64_t termMonths, bool bySubscription) {
  return payThroughStore(std::move(weak), StoreFlow::apple, termMonths, bySubscription);
}

Task<> GiftPurchasePageState::_payGoogle(Weak weak, std::int64_t termMonths) {
  return payThroughStore(std::move(weak), StoreFlow::google, termMonths, false);
}

// The subscription flag is fixed to true, as this flow sells nothing else.
Task<> GiftPurchasePageState::_payGoogleSubscription(Weak weak, std::int64_t termMonths) {
  return payThroughStore(std::move(weak), StoreFlow::googleSubscription, termMonths, true);
}

Task<std::string> GiftPurchasePageState::_googleRegion() {
  // Gives an empty string when the store throws or does not answer within kRegionWait, so the
  // caller handles one "unknown" case. A reply such as " us " comes back as "US".
  std::string region;
  try {
    toolkit::async::Future<std::string> asking = toolkit::async::timeout(MyPurch::storeCountryCode(), kRegionWait);
    region = co_await asking;
  } catch (const std::exception&) {
    co_return std::string();
  }
  co_return text::asciiUpper(text::trimUnicodeSpace(region));
}

void GiftPurchasePageState::_storePriceMismatch(std::shared_ptr<Preferences> prefs, std::optional<std::string> draftKey,
                                                std::optional<std::string> productId,
                                                std::optional<GiftGoogleQuote> quote) {
  // The draft is removed and polling stopped even when the page is no longer mounted; only the
  // visible part below needs the page.
  if (prefs && draftKey) prefs->remove(*draftKey).ignore();
  _pollTimer.cancel();
  if (productId) {
    TrialOfferAnalytics::recordPurchase("store_purchase_failed", *productId,
                                        {.detail = "gift_quote_mismatch", .reason = "offer_changed"})
        .ignore();
  }
  if (!mounted()) return;
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context());
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  // The expiry text is for a resumed gift whose quote has run out, and a quote expiring exactly
  // now counts as expired. A mismatch without a quote, or on a page that is not resuming, names
  // the store instead.
  const std::string notice = resuming() && quote && quote->expiresAt <= now
                                 ? t.tr("gift_resume_quote_expired")
                                 : t.tr("gift_store_price_mismatch", {{"store", storeName()}});
  setState([&] {
    _busy = false;
    _error = notice;
    // A resumed gift keeps _created and is marked failed; a new purchase forgets the reserved gift
    // and returns to the form so that it can be started afresh.
    if (resuming()) {
      _resumeFailed = true;
    } else {
      _created.reset();
      _stage = Stage::form;
    }
  });
}

}  // namespace korvel::app
