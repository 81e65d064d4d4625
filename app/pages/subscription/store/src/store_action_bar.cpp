/*
 * Builds the bar at the foot of the store page: the selection summary, the amount, the buy buttons
 * and the notes beneath them. What it shows depends on the account info read held by the page: a
 * spinner while the read is pending, a retry button when it failed, and the purchase buttons once
 * it succeeded. The read is started by the first build that finds none, and its completion
 * rebuilds the page. Button actions hold the page weakly and check on press that the page, and for
 * purchases also the read, is still the one they were built for.
 */
#include "app/pages/subscription/store/store_action_bar.h"

#include <memory>
#include <utility>

#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/frame/page_notices.h"
#include "app/pages/subscription/pricing/store_offer_lookup.h"
#include "app/pages/subscription/rescue/checkout_account.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/store/page_store.h"
#include "app/pages/subscription/store/store_plan_prices.h"
#include "app/services/account_info/get_account_info.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/ids/store_product_ids.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/components/store_subscription_buttons.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using AccountFuture = toolkit::async::Future<DataOrFailure<AccountInfo>>;

namespace {

ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// `message` may be a translation key or a finished text, such as one sent by the server. A text
// that is not a known key is shown unchanged.
std::string shownText(const toolkit::l10n::Localizations& texts, const std::string& message) {
  return texts.find(message) != nullptr ? texts.tr(message) : message;
}

// An empty `a` equals nothing, so a page without a read accepts no late result.
bool sameFuture(const std::optional<AccountFuture>& a, const AccountFuture& b) { return a && *a == b; }

// Starts the purchase of `offer` with the account info the bar waited for, while the page and
// that read are still current.
std::function<void()> buyAction(SubscriptionPageState& page, AccountFuture read, AccountInfo info, StoreOffer offer) {
  // Weak, so a button that outlives its page does not keep the page's state alive.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, read, info, offer] {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    // `info` came from `read`. If a retry has since replaced that read, the press does nothing
    // instead of buying with outdated account info.
    if (!live || !live->_consumerCurrent() || !sameFuture(live->_accountInfoFuture, read)) return;
    startPurchase(live, info, offer.productId(), offer).future().ignore();
  };
}

// The first fitting case wins: an upgrade hides the trial wording, and a trial hides the subscribe
// wording. A trial offer on a subscription page therefore reads "store_try_free".
std::string primaryLabel(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts,
                         const std::optional<StoreOffer>& offer) {
  if ((page._upgradeFromQuantity && page._storeSubscription) || sharedStoreUpgrading(page)) {
    return texts.tr("subscription_upgrade_cta");
  }
  if (offer && offer->trial) return texts.tr("store_try_free");
  if (page._storeSubscription) return texts.tr("store_subscribe");
  return texts.tr(page._sharedTier ? "shared_vpn_buy" : "pay");
}

// As tall as the real button, so the bar keeps its height when the spinner gives way.
ui::WidgetPtr waitingButton() {
  return ui::SizedBox::create(
      {.height = StoreSubscriptionButton::kMinHeight,
       .child = ui::Center::create(
           {.child = ui::CircularProgressIndicator::create({.color = KorvelPalette::white, .strokeWidth = 3})})});
}

}  // namespace

// Starts a new account read and makes it the page's current one. Results and presses tied to the
// earlier read are ignored from then on.
AccountFuture newAccountInfoFuture(SubscriptionPageState& page) {
  // The serial grows with every call, so two reads under the same account revision still carry
  // different stamps.
  const NoticeStamp stamp{.revision = page._trialPageAccountRevision, .serial = ++page._noticeSerial};
  page._accountInfoStamp = stamp;
  // A guest of this kind gets an answer built from the page itself, already complete, with no
  // request sent.
  AccountFuture read = isGuestNopay(page)
                           ? toolkit::async::makeReadyFuture(DataOrFailure<AccountInfo>::data(guestNopayAccountInfo(page)))
                           : [&] {
                               std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
                               CurrencyTest current = [weak, stamp] {
                                 std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
                                 // Comparing stamps makes the request stale as soon as a newer
                                 // read has begun, even while page and account are unchanged.
                                 return live && live->_consumerCurrent() && live->_accountInfoStamp == stamp;
                               };
                               return getAccountInfo({.accountScope = page._consumerAccount,
                                                      .forCheckout = true,
                                                      .isCurrent = std::move(current)})
                                   .future();
                             }();
  read = trackAccountInfo(page, read);
  // Stores the future returned by trackAccountInfo, not the raw one, because the later comparisons
  // are made against this value. It is set before the completion handler is attached, so an
  // already finished read is recognised too.
  page._accountInfoFuture = read;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  read.onComplete([weak, read](const AccountFuture&) {
    std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
    // A replaced read completes silently; only the page's current one causes a rebuild.
    if (live && sameFuture(live->_accountInfoFuture, read)) live->rebuild();
  });
  return read;
}

// Joins the parts that apply with a middle dot. A shared one-time purchase of two for three months
// gives "SHARED", the label for 3 months, the plural for 2 and the one-time label, in this order.
std::string storeSelectionSummary(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts) {
  std::vector<std::string> parts;
  if (page._sharedTier) parts.emplace_back("SHARED");
  if (page._selectedProductId) {
    // A product without a known duration yields 0 months and adds no part.
    if (const int months = storeProductDurationMonths(*page._selectedProductId); months > 0) {
      parts.push_back(planDurationLabel(texts, months));
    }
  }
  // Subscriptions and one-time purchases keep their counts in different places. A count of 1 is
  // not mentioned.
  const int count = page._storeSubscription ? page._storeQuantity : storeOneTimeCount(page);
  if (count > 1) parts.push_back(texts.plural("checkout_summary_vpns", count));
  parts.push_back(texts.tr(page._storeSubscription ? "auto_renewal" : "one_time_purchase"));
  std::string summary;
  for (const std::string& part : parts) summary += (summary.empty() ? "" : " · ") + part;
  return summary;
}

// Returns null when there is neither an error nor a hint, so the bar gets no empty block.
// `geoAllowed` is the caller's word that the account info permits the gateway checkout.
ui::WidgetPtr storeNote(SubscriptionPageState& page, ui::BuildContext& context, bool geoAllowed) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool russian = isRussianCustomerForStoreHint(page);
  // The way out of the store is offered only after a refusal, and only if at least one of the
  // three conditions permits another payment. An error alone shows its text without these buttons.
  const bool hint = page._storeRefusal && (page._gatewayAllowed || geoAllowed || russian);
  if (!page._storeError && !hint) return nullptr;
  ui::WidgetList children;
  if (page._storeError) {
    // The same field carries failures and plain information; the flag only chooses the colour.
    const ui::Color color = page._storeErrorIsInfo ? KorvelPalette::accent : KorvelPalette::danger;
    children.push_back(noticeText(page, "subscription_store_failed", page._storeErrorStamp,
                                  plainErrorText(shownText(texts, *page._storeError), color, keyed(kStoreNoteKey))));
  }
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  if (hint) {
    children.push_back(UnderTextButton::create({.key = keyed(kStoreCannotPayKey),
                                                .label = texts.tr("checkout_cannot_pay"),
                                                .onPressed = [weak] {
                                                  if (auto live = SubscriptionPageState::mountedPage(weak)) {
                                                    openStoreUnavailableSheet(live).future().ignore();
                                                  }
                                                }}));
  }
  // An additional button below the general one, for Russian customers only; it leads directly to
  // the SBP payment.
  if (hint && russian) {
    children.push_back(SecondaryTextButton::create(
        {.key = keyed(kStoreSbpFallbackKey),
         .label = sbpFallbackButtonLabel(page),
         .onPressed = [weak] {
           std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak);
           if (!live) return;
           // Read again on press, since the selection may have changed after the button was built.
           const std::optional<StoreOffer> offer = selectedOffer(*live);
           // A trial counts if the chosen offer is one or if the page was opened with a trial
           // offer.
           const bool trial = (offer && offer->trial) || live->props().trialOffer.has_value();
           live->rebuild([&] {
             fallbackStoreToRubSbp(*live, live->_trialPageAccountRevision, live->_storeSubscription, trial);
           });
         }}));
  }
  return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)});
}

ui::WidgetPtr storeActionBar(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Only the first build starts a read. Later builds reuse the stored future, otherwise every
  // rebuild would send a new request and bring about the next rebuild.
  if (!page._accountInfoFuture) newAccountInfoFuture(page);
  // Copied, so the purchase actions can later compare it with whatever read the page holds then.
  const AccountFuture read = *page._accountInfoFuture;
  const std::optional<StoreOffer> offer = selectedOffer(page);
  const SelectionAmount shown = selectionAmount(page, texts);
  CheckoutActionBarProps bar{.key = keyed(kStoreActionBarKey),
                             .centered = true,
                             .summary = storeSelectionSummary(page, texts),
                             .amount = shown.amount,
                             .amountNote = shown.secondary.empty() ? std::nullopt
                                                                   : std::optional<std::string>(shown.secondary),
                             .links = legalLinks(page, context)};
  // No button can be pressed while a purchase is starting, the account is changing or the account
  // info is pending. The note is still shown, so an error stays visible during that time.
  if (page._storeBuyBusy || !page._consumerCurrent() || !read.isReady()) {
    bar.primary = waitingButton();
    bar.extra = storeNote(page, context);
    return CheckoutActionBar::create(std::move(bar));
  }
  const DataOrFailure<AccountInfo>& answer = read.value();
  // A success without data is treated like a failure, so `info` below can be dereferenced.
  if (!answer.isSuccess() || !answer.data()) {
    std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    bar.primary = StoreSubscriptionButton::create({.key = keyed(kStoreRetryAccountKey),
                                                   .label = texts.tr("get_user_data"),
                                                   .onPressed = [weak] {
                                                     if (auto live = SubscriptionPageState::mountedPage(weak)) {
                                                       // The new read is stored within the rebuild, so the
                                                       // next build finds it pending and shows the spinner.
                                                       live->rebuild([&] { newAccountInfoFuture(*live); });
                                                     }
                                                   }});
    // Without a message from the answer a general error key is used; shownText translates it or
    // leaves the text as it came.
    const std::string message = shownText(texts, answer.message().value_or("unexpected_error"));
    bar.extra = noticeText(page, "subscription_account_load_failed", page._accountInfoStamp,
                           plainErrorText(message, KorvelPalette::danger, keyed(kStoreNoteKey)));
    return CheckoutActionBar::create(std::move(bar));
  }
  const AccountInfo& info = *answer.data();
  // `enabled` includes the test for an offer, so `*offer` below is not read from an empty
  // optional. Otherwise the button gets an empty action.
  const bool enabled = offer && !page._storeSubscription && !page._storePromoBusy;
  bar.primary = StoreSubscriptionButton::create(
      {.key = keyed(kStoreBuyKey),
       .label = primaryLabel(page, texts, offer),
       .onPressed = enabled ? buyAction(page, read, info, *offer) : std::function<void()>()});
  // With a trial selected, a second button offers the regular offer of the same duration and tier.
  // It is left out when the store has no such offer.
  if (offer && offer->trial && page._selectedProductId) {
    const std::optional<StoreOffer> standard =
        MyPurch::standardOfferForDuration(storeProductDurationMonths(*page._selectedProductId), page._sharedTier);
    if (standard) {
      bar.secondary = StoreSubscriptionSecondaryButton::create(
          {.key = keyed(kStorePayNowKey), .label = texts.tr("store_pay_now"), .onPressed = buyAction(page, read, info, *standard)});
    }
  }
  // Now that the account info is known, its permission for the gateway checkout can also bring up
  // the hint.
  bar.extra = storeNote(page, context, info.allowsGatewayCheckout());
  return CheckoutActionBar::create(std::move(bar));
}

}  // namespace korvel::app
