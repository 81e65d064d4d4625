// The store route of the gift purchase page: the gift is reserved on the backend with an App
// Store intent (under the idempotency key its draft keeps for this form and account), then
// the store is asked to charge that intent, and the page waits for the backend to see the
// gift paid. Every step after a wait first checks that the page is still shown and the
// account of the attempt still current, and drops the result otherwise.

#include <exception>
#include <memory>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/store/gift_store_draft.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_id_sets.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// What one store attempt keeps for its whole duration.
struct StoreAttempt {
  AccountRequestScope scope;
  CurrencyTest isCurrent;
  StoreOffer offer;
  std::shared_ptr<Preferences> prefs;
  std::string draftKey;
  bool canceled = false;

  void removeDraft() const { prefs->remove(draftKey).ignore(); }
};

std::string tr(GiftPurchasePageState& page, const char* key) { return ui::Localizations::of(page.context()).tr(key); }

}  // namespace

void GiftPurchasePageState::failedDraft() {
  if (!mounted()) return;
  const std::string notice = tr(*this, "store_activation_pending");
  setState([&] {
    _busy = false;
    _error = notice;
  });
}

Task<> GiftPurchasePageState::_payApple(Weak weak, std::int64_t termMonths, bool bySubscription) {
  Self me = weak.lock();
  if (!me || !me->mounted()) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const CurrencyTest isCurrent = [weak, scope] {
    Self page = weak.lock();
    return page && page->mounted() && scope.isCurrent();
  };
  const GiftStoreOffers& offers = bySubscription ? me->nativeSubOffers() : me->nativeOffers();
  const auto found = offers.find(termMonths);
  if (found == offers.end()) {
    const std::string notice = tr(*me, "store_offer_changed");
    me->setState([&] {
      me->_busy = false;
      me->_error = notice;
    });
    co_return;
  }
  auto attempt = std::make_shared<StoreAttempt>(StoreAttempt{.scope = scope, .isCurrent = isCurrent, .offer = found->second});
  const GiftIntentForm form = me->intentForm();
  const std::string payload = giftStorePayload(form, {.subscription = bySubscription});
  attempt->draftKey = giftDraftKey(kGiftAppleDraftPrefix, giftDraftOwner(scope));
  me.reset();

  toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  attempt->prefs = co_await opening;
  if (!isCurrent()) co_return;
  // Every call is made before it is awaited: no temporary lives inside an awaited expression.
  Task<std::optional<std::string>> keeping = GiftPromoAttempt::key(attempt->prefs, attempt->draftKey, payload);
  std::optional<std::string> key = co_await keeping;
  if (!isCurrent()) co_return;
  if (!key) {
    if (Self page = weak.lock()) page->failedDraft();
    co_return;
  }
  GiftAppleIntentArgs intentArgs{.form = form,
                                 .idempotencyKey = *key,
                                 .billing = bySubscription ? GiftBilling::subscription : GiftBilling::once,
                                 .accountScope = scope,
                                 .isCurrent = isCurrent};
  Task<DataOrFailure<GiftAppleIntent>> reserving = GiftApi::createAppleIntent(std::move(intentArgs));
  DataOrFailure<GiftAppleIntent> reply = co_await reserving;
  if (!isCurrent()) co_return;
  me = weak.lock();
  // An intent for another product (also an already paid one) is not this purchase.
  if (!reply.isSuccess() || reply.data()->productId != attempt->offer.productId()) {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
    const std::string notice = reply.isSuccess() ? t.tr("store_offer_changed") : giftErrorText(t, reply.code(), reply.message());
    me->setState([&] {
      me->_busy = false;
      me->_error = notice;
    });
    co_return;
  }
  const GiftAppleIntent intent = *reply.data();
  me->setState([&] {
    me->_created = GiftCreated{.giftId = intent.giftId, .paymentUrl = ""};
    me->_stage = Stage::waiting;
    me->_busy = false;
  });

  if (intent.isSettled()) {
    // An earlier attempt went through: the backend has the gift already.
    const CheckoutDecision& checkout = me->widget().props.checkout;
    AppActionEvents::send("gift_checkout_recovered", {{"gift_id", intent.giftId},
                                                      {"term_months", termMonths},
                                                      {"method", me->_method},
                                                      {"checkout", std::string(checkout.analyticsValue())},
                                                      {"reason", std::string(analyticsText(checkout.reason))}});
    me.reset();
    Task<bool> checking = _checkOnce(weak);
    const bool done = co_await checking;
    if (done && scope.isCurrent()) attempt->removeDraft();
    if (!isCurrent() || done) co_return;
    me = weak.lock();
    const std::string notice = tr(*me, "store_activation_pending");
    me->setState([&] { me->_error = notice; });
    me->_poll();
    co_return;
  }

  me.reset();
  GetAccountInfoArgs accountArgs{.accountScope = scope, .forCheckout = true, .isCurrent = isCurrent};
  Task<DataOrFailure<AccountInfo>> reading = getAccountInfo(std::move(accountArgs));
  DataOrFailure<AccountInfo> account = co_await reading;
  if (!isCurrent()) co_return;
  me = weak.lock();
  if (!account.isSuccess() || !account.data()) {
    const std::string notice = account.message().value_or(tr(*me, "store_activation_pending"));
    me->setState([&] { me->_error = notice; });
    me.reset();
    _checkOnce(weak).ignore();
    co_return;
  }

  StoreGiftPurchase purchase{
      .account = scope,
      .clientId = account.data()->clientId(),
      .intentId = intent.invoiceId,
      .storeAccountToken = intent.storeAccountToken,
      .isCurrent = isCurrent,
      .offer = attempt->offer,
      .canceled =
          [weak, attempt] {
            attempt->canceled = true;
            if (!attempt->isCurrent()) return;
            attempt->removeDraft();
            Self page = weak.lock();
            if (page->resuming()) {
              ui::Navigator::of(page->context()).maybePop();
              return;
            }
            page->setState([&] {
              page->_created.reset();
              page->_stage = Stage::form;
              page->_busy = false;
            });
          },
      .failed =
          [weak, attempt](const std::string& message) {
            // The draft stays: the same form tried again reaches the same gift.
            if (!attempt->isCurrent()) return;
            Self page = weak.lock();
            page->setState([&] { page->_error = message; });
            _checkOnce(weak).ignore();
          },
      .completed =
          [weak, attempt](bool delivered) {
            if (!attempt->isCurrent()) return;
            Self page = weak.lock();
            if (delivered) {
              attempt->removeDraft();
              _checkOnce(weak).ignore();
              page->_poll();
              return;
            }
            if (attempt->canceled) return;
            const std::string notice = tr(*page, "store_activation_pending");
            page->setState([&] { page->_error = notice; });
            _checkOnce(weak).ignore();
          }};
  if (isGiftSubscriptionStoreProduct(attempt->offer.productId())) {
    MyPurch::buyGiftSubscriptionApple(std::move(purchase));
  } else {
    MyPurch::buyGiftApple(std::move(purchase));
  }
}

}  // namespace korvel::app
