/*
 * Builds the promo part of the page and connects the promo field to the page's state. Data runs in
 * a circle: the field reports edits, quotes, offers and results through callbacks, these change
 * the page inside a rebuild, and the next build hands the new state back to the field. The
 * callbacks hold the page weakly and look it up on each call, so a late one finds no page and does
 * nothing or gives a neutral answer. Quote requests and the handling of results are passed on to
 * requotePromoForCart's neighbours quotePageCart and onPromoApplied.
 */
#include "app/pages/subscription/promo/promo_section.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/promo/promo_start.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/calls/promo_offers.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/checkout/components/store_subscription_buttons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr note(const char* key, std::string text) {
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 8}),
                              .child = ui::Text::create({.key = keyOf(key),
                                                         .data = std::move(text),
                                                         .style = partText(KorvelPalette::muted, 13)})});
}

// The page handle the field's callbacks reach the page through (held weakly: the field may
// outlive a rebuild, never the page).
std::shared_ptr<SubscriptionPageState> shownPage(const std::weak_ptr<ui::StateBase>& weak) {
  // Gives null once the page is no longer mounted, so test the result before each use.
  return SubscriptionPageState::mountedPage(weak);
}

// With the discount chosen and the trial off, emptying the code forgets the trial too.
void forgetTrialWithCode(SubscriptionPageState& page) {
  forgetTrialAfterPromoRemoved(page);
  page._promoChosenOverTrial = false;
}

void onCodeChanged(SubscriptionPageState& page, const std::string& code) {
  page.rebuild([&] {
    // The applied mark goes as soon as the text differs from the applied code. The quote needs no
    // reset here, because quotedPromo compares its code with the cart's.
    if (page._appliedPromoCode && *page._appliedPromoCode != code) page._appliedPromoCode.reset();
    // The field reporting the automatic code itself does not count as an edit. Any other text
    // does, and from then on automatic codes are held back.
    if (code != page._serverAutoPromoCode) {
      page._serverAutoPromoCode.clear();
      page._promoTouched = true;
    }
    page._promoCode = code;
    // Emptying the field is a refusal of the linked code too: with _linkedPromoDismissed set,
    // syncLinkedPromoToTerm does not bring it back.
    if (code.empty()) {
      page._autoDiscountCode.reset();
      page._linkedPromoDismissed = true;
      page._promoTouched = true;
      page._serverAutoPromoCode.clear();
      forgetTrialWithCode(page);
    }
  });
  // Otherwise the pending link could refill the cart that was just emptied.
  if (code.empty()) clearPendingPromoLink();
}

void onCodeDropped(SubscriptionPageState& page) {
  // A report that arrives after a change of account must not touch the new account's cart.
  if (!page._consumerCurrent()) return;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  AppActionEvents::send("ui_action", {{"action", "promo_dropped"},
                                      {"kind", page._promoSource},
                                      {"source", "requote"},
                                      {"pricing_id", plan ? json::Json(plan->pricingId) : json::Json()},
                                      {"method", page._webMethod},
                                      {"screen", "purchase_page_form"}});
  page.rebuild([&] {
    // The touched mark is needed because of the sync below: with both codes empty it would
    // otherwise put the dropped automatic code straight back.
    if (!page._serverAutoPromoCode.empty()) {
      page._serverAutoPromoCode.clear();
      page._promoTouched = true;
    }
    page._promoCode.clear();
    page._promoQuote.reset();
    page._appliedPromoCode.reset();
    page._promoRetryKey.reset();
    page._autoDiscountCode.reset();
    forgetTrialWithCode(page);
    // Runs last so that it sees the emptied code. If a linked code had been applied, the empty
    // cart no longer equals _linkedPromoApplied, and the sync leaves it empty.
    syncLinkedPromoToTerm(page);
  });
}

// The offers the field suggests, as the term shows them.
async::Task<std::vector<json::Json>> visibleOffers(PromoOffersArgs args, int months, std::string automatic) {
  // The arguments come by value because loading can outlast the build that supplied them. The
  // filter uses the term and automatic code of that build.
  async::Task<std::vector<json::Json>> loading = promoOffers(std::move(args));
  std::vector<json::Json> offers = co_await loading;
  co_return visiblePromoOffers(offers, months, automatic);
}

// Needs _consumerAccount to be set, as it is dereferenced for the offers; buildPromoSection checks
// this first.
ui::WidgetPtr promoField(SubscriptionPageState& page, const Pricing& plan) {
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // Takes quotedPromo rather than validPromo, so the field still gets the quote while a trial is
  // selected.
  const PromoQuote* quoted = quotedPromo(page);
  // The same rule as in quoteArgs, so offers and quotes are asked for the same quantity: a
  // one-time cart counts as 1.
  const int quantity = page._webRecurring ? page._webQuantity : 1;
  const std::string automatic = autoPromoCodeForTier(page);
  PromoOffersArgs offersArgs{.scope = *page._consumerAccount,
                             .isWanted = page.consumerTest(),
                             .paymentMethod = page._webMethod,
                             .pricingId = plan.pricingId,
                             .quantity = quantity,
                             .subscribe = page._webRecurring};
  const int months = pricingMonths(plan);
  // The field gets its own copy of the quote, which stays valid when the page resets or replaces
  // _promoQuote. Automatic applying is on only while the cart's code comes from the link or the
  // server's policy, not for a code the user typed.
  return PromoFieldTheme(PromoCodeField::create({
      .key = keyOf(PromoCodeField::kFieldKey),
      .code = page._promoCode,
      .cartKey = promoCartKey(page),
      .automaticCode = automatic,
      .quote = quoted ? std::make_shared<const PromoQuote>(*quoted) : nullptr,
      .onCodeChanged =
          [weak](const std::string& code) {
            if (auto shown = shownPage(weak)) onCodeChanged(*shown, code);
          },
      .onQuote =
          [weak](PromoQuotePtr quote) {
            auto shown = shownPage(weak);
            // A quote that arrives after a change of account is ignored and leaves the stored one
            // as it is.
            if (!shown || !shown->_consumerCurrent()) return;
            shown->rebuild([&] {
              // An empty report removes the stored quote.
              if (quote) {
                shown->_promoQuote = *quote;
              } else {
                shown->_promoQuote.reset();
              }
            });
          },
      .quoteRequest =
          [weak](const std::string& code) {
            auto shown = shownPage(weak);
            if (!shown) {
              // The caller expects a future in any case, so a missing page answers with the same
              // refusal as an outdated request.
              return async::makeReadyFuture(DataOrFailure<PromoQuote>::expected("account_superseded"));
            }
            return async::Future<DataOrFailure<PromoQuote>>(quotePageCart(shown, code));
          },
      .offersLoader =
          [offersArgs, months, automatic]() {
            // Works on copies instead of the page, so the offers match the cart this field was
            // built for.
            return async::Future<std::vector<json::Json>>(visibleOffers(offersArgs, months, automatic));
          },
      .locked = page._webBusy,
      .isCurrent = page.consumerTest(),
      .autoApply = promoFromLink(page) || promoFromServerAuto(page),
      .offersShownByHost = promoChoiceShowsChips(page),
      .controller = page._promoField,
      .onOffers =
          [weak](const std::vector<json::Json>& offers) {
            auto shown = shownPage(weak);
            if (!shown || !shown->_consumerCurrent()) return;
            shown->rebuild([&] {
              // Offers and key are stored in the same rebuild, because rescuePromoOffer believes
              // the offers only under that key.
              shown->_promoSuggestions = offers;
              shown->_promoSuggestionsCartKey = promoCartKey(*shown);
            });
          },
      .onApplied =
          [weak](const PromoApplyEvent& event) {
            if (auto shown = shownPage(weak)) onPromoApplied(*shown, event);
          },
      .hostQuotedCode = page._appliedPromoCode,
      .promoKind = page._promoSource,
      .hiddenForTerm =
          [weak](const std::string& code) {
            auto shown = shownPage(weak);
            // An invite plan keeps its code for any term, as linkedPromoForTerm does. Without a
            // known term no code is hidden either.
            if (!shown || shown->_invitePlan) return false;
            const std::optional<int> term = promoTermMonths(*shown);
            return term && promoHiddenForTerm(code, *term);
          },
      .onDropped =
          [weak] {
            if (auto shown = shownPage(weak)) onCodeDropped(*shown);
          },
      .onOpenPendingOrder =
          [weak](const PromoBlock& block) {
            auto shown = shownPage(weak);
            // An empty text means there is no failure to show.
            if (!shown) return async::makeReadyFuture(std::optional<std::string>());
            return async::Future<std::optional<std::string>>(openPromoPendingOrder(shown, block));
          },
  }));
}

}  // namespace

ui::WidgetPtr buildPromoSection(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::optional<Pricing> plan = selectedWebPlan(page);
  if (!plan) return ui::SizedBox::create({});
  // Both conditions are needed: the cart must allow a code, and the field cannot ask for quotes or
  // offers without an account.
  if (promoEligible(page) && page._consumerAccount) return promoField(page, *plan);
  // The note appears only where the method would offer promos at all. Three locations paid by
  // "googlepay" give an empty box, while a method that offers promos gives the note.
  if (promoOfferedForMethod(page) && promoMultiLocation(page)) {
    return note("promo-multi-location-note", texts.tr("promo_multi_location_unavailable"));
  }
  return ui::SizedBox::create({});
}

ui::WidgetPtr buildPayWithoutPromoButton(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Stays empty while the page is busy, which disables the button.
  std::function<void()> onPressed;
  if (!page._webBusy) {
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    onPressed = [weak] {
      // The busy flag was read when the button was built, so payWithoutPromo checks it again on
      // the press. It takes the shared pointer by value, which keeps the page object alive while
      // it runs.
      if (auto shown = shownPage(weak)) payWithoutPromo(shown);
    };
  }
  return StoreSubscriptionSecondaryButton::create({.key = keyOf("promo-requote-pay-without"),
                                                   .label = texts.tr("checkout_pay_without_promo"),
                                                   .onPressed = std::move(onPressed)});
}

}  // namespace korvel::app
