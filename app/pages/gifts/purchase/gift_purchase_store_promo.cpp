// The store promo offer of the gift purchase page: on the store route a promo code is checked
// by the store promo field, shown in a dialog for the selected term. The field hands the page
// a store promo offer (which the Google Play subscription flow buys), or, on the App Store,
// calls back into the page to reserve the gift with an App Store intent carrying the code and
// the store offer id; after such a reservation the page waits for the gift to be paid.

#include <exception>
#include <memory>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/store/gift_store_draft.h"
#include "app/features/gifts/ui/gift_error_text.h"
#include "app/features/store_promo/store_promo_analytics.h"
#include "app/features/store_promo/store_promo_field.h"
#include "app/pages/gifts/purchase/gift_purchase_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/account_revision.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The tier sent with the store promo analytics events and given to the promo field; both use this
// one constant so that they agree.
constexpr const char* kTier = "gift";
// What the field's code check says the code is for.
constexpr const char* kSource = "gift_purchase";

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Trims first, then uppercases ASCII letters only: " save10 " becomes "SAVE10".
std::string normalCode(const std::string& code) { return text::asciiUpper(text::trimUnicodeSpace(code)); }

// A member of the promo reply as text; empty when absent.
std::string replyText(const json::Json& reply, const char* name) {
  // A reply that is not an object, a missing member and a null member all give the same empty
  // text, so the caller has one case to refuse.
  if (!reply.is_object() || !reply.contains(name) || reply[name].is_null()) return "";
  return json::valueText(reply[name]);
}

// Takes its text from MyAPI::tr and not from the page's localizations, so it can also be used once
// the page is gone.
DataOrFailure<GiftAppleIntent> failure(const std::string& key, const std::string& code) {
  return DataOrFailure<GiftAppleIntent>::expected(MyAPI::tr(key), code);
}

// Checks the promo reply against the selected term, keeps a draft key, reserves the gift and
// checks the reply again. Success means an intent that can still be redeemed; every other end is a
// failure with a message for the field. The parameters are taken by value because they must last
// across the waits.
Task<DataOrFailure<GiftAppleIntent>> promoIntentBody(GiftPurchasePageState::Weak weak, std::string promoCode,
                                                     json::Json promoReply, int accountRevision) {
  GiftPurchasePageState::Self me = weak.lock();
  if (!me || !me->mounted()) co_return failure("store_offer_changed", "store_offer_changed");
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Stricter than the store route's test: the account revision must also still equal the one
  // handed over with the promo reply, so a code checked under an earlier revision reserves
  // nothing.
  const CurrencyTest isCurrent = [weak, scope, accountRevision] {
    GiftPurchasePageState::Self page = weak.lock();
    return page && page->mounted() && scope.isCurrent() && MyAPI::accountRevision().value() == accountRevision;
  };
  const GiftTerm* term = me->selected();
  const GiftStoreOffers& offers = me->sellingOffers();
  // With no selected term this is the end iterator, so the checks below can treat a missing term
  // and a missing offer alike.
  const auto found = term ? offers.find(term->termMonths) : offers.end();
  const std::string offerId = replyText(promoReply, "offer_id");
  // The promo reply must name an offer id and exactly the product on sale for this term. If the
  // buyer's term sells product A and the reply is for product B, nothing is reserved.
  if (!term || found == offers.end() || offerId.empty() ||
      replyText(promoReply, "product_id") != found->second.productId()) {
    co_return failure("store_offer_changed", "store_offer_changed");
  }
  const bool bySubscription = me->bySubscription();
  const GiftIntentForm form = me->intentForm();
  // The code and offer id are part of the payload, so a draft for one code is told apart from a
  // draft for another with the same form.
  const std::string payload =
      giftStorePayload(form, {.subscription = bySubscription, .promo = GiftStorePromo{.code = promoCode, .offerId = offerId}});
  // Promo reservations use their own draft key, apart from the drafts of the ordinary pay flows
  // for the same owner.
  const std::string draftKey = GiftPromoAttempt::draftKey(giftDraftOwner(scope));
  // Copied now because found points into the page's offers, which must not be read after the page
  // is released on the next line.
  const std::string productId = found->second.productId();
  me.reset();

  toolkit::async::Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  std::shared_ptr<Preferences> prefs = co_await opening;
  if (!isCurrent()) co_return failure("store_offer_changed", "store_offer_changed");
  Task<std::optional<std::string>> keeping = GiftPromoAttempt::key(prefs, draftKey, payload);
  std::optional<std::string> key = co_await keeping;
  if (!key) co_return failure("store_activation_pending", "store_activation_pending");
  // The page learns the key before the request goes out, so it knows the draft even if the reply
  // never arrives.
  if (GiftPurchasePageState::Self page = weak.lock()) page->_promoDraftKey = draftKey;

  Task<DataOrFailure<GiftAppleIntent>> reserving =
      GiftApi::createAppleIntent({.form = form,
                                  .idempotencyKey = *key,
                                  .billing = bySubscription ? GiftBilling::subscription : GiftBilling::once,
                                  .promoCode = promoCode,
                                  .storeOfferId = offerId,
                                  .accountScope = scope,
                                  .isCurrent = isCurrent});
  DataOrFailure<GiftAppleIntent> reply = co_await reserving;
  if (!isCurrent()) co_return failure("store_offer_changed", "store_offer_changed");
  // The currency test above has just passed, so the page can be locked and its context used for
  // the error text. The backend's code is passed on unchanged for the analytics.
  if (!reply.isSuccess()) {
    me = weak.lock();
    const std::string text = giftErrorText(ui::Localizations::of(me->context()), reply.code(), reply.message());
    co_return DataOrFailure<GiftAppleIntent>::expected(text, reply.code());
  }
  const GiftAppleIntent intent = *reply.data();
  // The backend's product must equal the offered one too; otherwise the code would be redeemed for
  // something the page did not show.
  if (intent.productId != productId) co_return failure("store_offer_changed", "store_offer_changed");
  me = weak.lock();
  // The gift is remembered but the stage stays on the form, because the dialog is still open;
  // _openGiftStorePromo moves the page to waiting once it closes.
  if (intent.redeemable()) {
    me->setState([&] {
      me->_created = GiftCreated{.giftId = intent.giftId, .paymentUrl = ""};
      me->_error.reset();
    });
    co_return DataOrFailure<GiftAppleIntent>::data(intent);
  }
  // Already paid: nothing is left to redeem; the status check takes the page on.
  prefs->remove(draftKey).ignore();
  if (isCurrent()) {
    me->setState([&] { me->_created = GiftCreated{.giftId = intent.giftId, .paymentUrl = ""}; });
    me.reset();
    GiftPurchasePageState::_checkOnce(weak).ignore();
  }
  // Returned as a failure so that the field does not go on to redeem the code. The separate code
  // gift_intent_settled lets the result event tell this case from a changed offer.
  co_return failure("store_offer_changed", "gift_intent_settled");
}

}  // namespace

// Offered only for a new purchase on a native page, and only when the catalog allows store promos
// for the chosen billing: a catalog listing just one-off billing hides it while a subscription is
// selected.
bool GiftPurchasePageState::storePromoOnRoute() const {
  const GiftCatalog& catalog = widget().props.catalog;
  const GiftBilling billing = bySubscription() ? GiftBilling::subscription : GiftBilling::once;
  return native() && !resuming() && catalog.appleStorePromo && catalog.appleStorePromoBilling.contains(billing);
}

Task<DataOrFailure<GiftAppleIntent>> GiftPurchasePageState::_createAppleGiftPromoIntent(Weak weak, std::string promoCode,
                                                                                        json::Json promoReply,
                                                                                        int accountRevision) {
  // The started event is sent before the reservation is tried, so attempts that are refused later
  // are counted as well. With no term selected it reports 0 months.
  if (Self me = weak.lock(); me && me->mounted()) {
    const GiftTerm* term = me->selected();
    const CheckoutDecision& checkout = me->widget().props.checkout;
    AppActionEvents::send("gift_checkout_started", {{"term_months", term ? term->termMonths : 0},
                                                    {"billing", me->bySubscription() ? "subscription" : "once"},
                                                    {"method", me->_method},
                                                    {"checkout", std::string(checkout.analyticsValue())},
                                                    {"reason", std::string(analyticsText(checkout.reason))},
                                                    {"promo", true}});
  }
  Task<DataOrFailure<GiftAppleIntent>> making =
      promoIntentBody(weak, std::move(promoCode), std::move(promoReply), accountRevision);
  DataOrFailure<GiftAppleIntent> result = co_await making;
  // Success sends both the result and the redeem event, since the field goes on to redeem after
  // it. A failure sends its code, or "failed" when it has none.
  if (result.isSuccess()) {
    StorePromoAnalytics::send(StorePromoAnalytics::kResult, kTier, std::string("ok"));
    StorePromoAnalytics::send("store_promo_redeem_opened", kTier);
  } else {
    StorePromoAnalytics::send(StorePromoAnalytics::kResult, kTier, result.code().value_or("failed"));
  }
  co_return result;
}

// Runs for as long as the dialog is open: it prepares the field's callbacks, shows the dialog, and
// after it closes decides whether a gift was reserved meanwhile.
Task<> GiftPurchasePageState::_openGiftStorePromo(Weak weak) {
  Self me = weak.lock();
  if (!me || !me->mounted()) co_return;
  const GiftTerm* term = me->selected();
  if (!term || !me->storePromoOnRoute()) co_return;
  const GiftStoreOffers& offers = me->sellingOffers();
  const auto found = offers.find(term->termMonths);
  // A term that is not on sale gives no offer. The dialog still opens then, with the unsupported
  // note set below.
  const std::optional<StoreOffer> offer =
      found == offers.end() ? std::nullopt : std::optional<StoreOffer>(found->second);
  StorePromoAnalytics::send(StorePromoAnalytics::kOpen, kTier);
  const toolkit::l10n::Localizations& t = ui::Localizations::of(me->context());
  // The form is checked before the dialog opens, because a code accepted there may reserve the
  // gift at once with the form as it stands.
  if (std::optional<std::string> problem = giftFormProblem(me->form(), me->widget().props.catalog, true)) {
    const std::string notice = t.tr(*problem);
    me->setState([&] { me->_error = notice; });
    co_return;
  }
  const std::int64_t pricingId = term->pricingId;
  // A term without a store offer, or with a pricing id below 1 (0, for instance), cannot be tied
  // to a promo, so the field gets a note that says so.
  const bool unsupported = !offer || pricingId < 1;

  StorePromoFieldProps field{
      .tier = kTier,
      .productId = offer ? offer->productId() : std::string(),
      .pricingId = std::to_string(pricingId),
      .initialCode = me->_storePromoCode,
      .onCodeChanged =
          [weak](const std::string& code) {
            // Stored without setState, as nothing is redrawn for it. It refills the field when the
            // dialog is opened again, and onOffer reads it for the label.
            if (Self page = weak.lock(); page && page->mounted()) page->_storePromoCode = code;
          },
      .onOffer =
          [weak](const std::optional<StoreOffer>& handed) {
            Self page = weak.lock();
            if (!page || !page->mounted()) return;
            // An empty value means the field has withdrawn its offer; only a real offer is counted
            // as a success.
            if (handed) StorePromoAnalytics::send(StorePromoAnalytics::kResult, kTier, std::string("ok"));
            page->setState([&] {
              // Offer and label change together, so a withdrawn offer leaves no stale code behind.
              // For the Google Play subscription the label is also the promo code that gets sent,
              // hence its normal form.
              page->_storeOffer = handed;
              page->_storePromoLabel =
                  handed ? std::optional<std::string>(normalCode(page->_storePromoCode)) : std::nullopt;
            });
          },
      .onPending = [](bool) {},
      .unsupportedNote = unsupported ? std::optional<std::string>(t.tr("promo_cart_unsupported")) : std::nullopt,
      .findPlans = [](const std::string&) {
        // The field asks for plans, but a gift has none to suggest, so an already finished empty
        // list is returned.
        return toolkit::async::makeReadyFuture(std::vector<json::Json>());
      },
      .promoMode = std::string(kSource),
      .makeAppleIntent = [weak](const std::string& code, const json::Json& reply,
                                int revision) -> toolkit::async::Future<std::optional<std::string>> {
        // Adapts the reservation to what the field expects: no value means success, any text is
        // the message to show. A failure without a message falls back to store_offer_changed, so
        // it cannot be mistaken for success.
        return _createAppleGiftPromoIntent(weak, code, reply, revision)
            .future()
            .then([](const DataOrFailure<GiftAppleIntent>& made) -> std::optional<std::string> {
              if (made.isSuccess()) return std::nullopt;
              return made.message().value_or(MyAPI::tr("store_offer_changed"));
            });
      }};
  const std::string title = t.tr("promo_label");
  const std::string closeTip = t.tr("close");
  // The builder owns copies of the field and the texts, so it can run again on any rebuild without
  // depending on this coroutine's locals.
  toolkit::async::Future<std::any> closed = ui::showDialog(
      me->context(), {.builder = [field = std::move(field), title, closeTip](ui::BuildContext& dialog) -> ui::WidgetPtr {
        return ui::AlertDialog::create(
            {.key = key("gift-store-promo-dialog"),
             .title = ui::Row::create(
                 {.key = key("gift-store-promo-title"),
                  .children = {ui::Expanded::create({.child = ui::Text::create({.data = title})}),
                               ui::IconButton::create({.key = key("gift-close-store-promo"),
                                                       .icon = ui::Icons::close,
                                                       .onPressed = [&dialog] { ui::Navigator::of(dialog).pop(); },
                                                       .tooltip = closeTip})}}),
             .content = ui::SingleChildScrollView::create(
                 {.child = ui::SizedBox::create({.width = 420, .child = StorePromoField::create(field)})}),
             .backgroundColor = KorvelPalette::darkSurface});
      }});
  // The page is released while the dialog is open, which may take as long as the buyer likes, and
  // locked again afterwards.
  me.reset();
  (void)co_await closed;
  me = weak.lock();
  // A created gift with the stage still on the form means a reservation was made in the dialog and
  // nothing has moved the page on yet. If no gift was reserved, or a status check has already
  // changed the stage, the page is left alone.
  if (!me || !me->mounted() || !me->_created || me->_stage != Stage::form) co_return;
  me->setState([&] { me->_stage = Stage::waiting; });
  // Polling starts after the stage is waiting, so the page already shows that it awaits the
  // payment when the first answer comes.
  me->_poll();
}

}  // namespace korvel::app
