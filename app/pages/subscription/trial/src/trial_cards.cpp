/*
 * Builds the trial widgets of the subscription page: the inline offer card, the trial-on card, the
 * quantity note, the promo-or-trial section and the trial checkout. The five public builders read
 * the page state anew on each build and return an empty box when their part does not apply. Taps
 * that act on the page go through a weak reference and hand over to functions that change the
 * state, so the builders mostly only read. The exceptions are two run-once flags, one guarding the
 * analytics record and one guarding the preselected payment method. The local helpers share the
 * wording of prices, periods and dates, so that the cards agree with each other.
 */
#include "app/pages/subscription/trial/trial_cards.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/checkout_view/checkout_form.h"
#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/promo/promo_section.h"
#include "app/pages/subscription/rescue/rescue_cards.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/web_action_bar.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/promo/promo_term_rule.h"
#include "app/services/checkout/trial/trial_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/components/store_subscription_buttons.h"
#include "app/widgets/checkout/components/store_trial_notice.h"
#include "app/widgets/checkout/components/trial_steps_timeline.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/promo/promo_block_notice.h"
#include "app/widgets/korvel_palette.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The key comes last because few lines carry one; a null key leaves the text unkeyed.
ui::WidgetPtr line(std::string text, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400,
                   ui::KeyRef key = nullptr) {
  return ui::Text::create({.key = std::move(key), .data = std::move(text), .style = partText(color, size, weight)});
}

// A null key is allowed, as the price box of the trial checkout shows. The column stretches its
// children to the card's width but takes only the height it needs. Cards that offer or confirm a
// trial pass the accent colour as border; the others keep the default.
ui::WidgetPtr card(ui::KeyRef key, std::vector<ui::WidgetPtr> children, ui::Color border = KorvelPalette::mutedBlue) {
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = border, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 12})),
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

// The title sits in an Expanded, so a long translation gets the width left by the icon and wraps
// there. With oneLine it is cut with an ellipsis instead, which keeps the collapsed card one row
// high.
ui::WidgetPtr iconTitle(ui::IconData icon, std::string title, bool oneLine = false) {
  ui::WidgetPtr text =
      oneLine ? ui::Text::create({.data = std::move(title),
                                  .style = partText(KorvelPalette::white, 15, ui::FontWeight::w700),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})
              : line(std::move(title), KorvelPalette::white, 15, ui::FontWeight::w700);
  return ui::Row::create({.children = {ui::Icon::create({.icon = icon, .size = 20, .color = KorvelPalette::accent}),
                                       ui::SizedBox::create({.width = 10}), ui::Expanded::create({.child = text})}});
}

// The page reached from a control's callback while it is still shown.
std::function<void()> onPage(SubscriptionPageState& page, std::function<void(SubscriptionPageState&)> action) {
  // The closure ends up stored in widgets, so it holds the page weakly: a strong pointer would
  // keep the state alive through its own buttons. weak_from_this needs the page to be owned by a
  // shared_ptr already; otherwise the reference is empty and the callback has no page to reach.
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak, action = std::move(action)] {
    // The pointer is resolved at tap time and held for the length of the action. A tap that
    // arrives after the page has gone does nothing.
    if (auto shown = SubscriptionPageState::mountedPage(weak)) action(*shown);
  };
}

// The first charge as a moment; none when the text is no ISO 8601 date or date-time.
std::optional<time::MicroTime> firstChargeAt(const TrialOffer& offer) {
  // The trim keeps blanks around the date from deciding whether it parses. Callers must handle the
  // empty result, since the offer's text is shown as it stands in that case.
  return time::parseIso8601(text::trim(offer.firstCharge));
}

// A text that may still be a translation key (a method label, a web message): translated when
// it is one, else as it came.
std::string shownText(const Localizations& texts, const std::string& text) {
  return texts.find(text) != nullptr ? texts.tr(text) : text;
}

// "P<months>M".
std::string periodOf(int months) { return "P" + std::to_string(months) + "M"; }

// The amount is the total for the whole quantity, not a unit price. Callers must pass the same
// quantity that they show next to it, or the two lines of a card would disagree.
std::string planPrice(const Pricing& plan, int quantity) { return webTotal(plan, quantity) + " " + plan.currency; }

// The selected plan with its price for `quantity`, the period's label and, when the first
// charge parses, the timeline; otherwise the text form of the same.
ui::WidgetPtr renewalPart(const Localizations& texts, const TrialOffer& offer, const std::optional<Pricing>& plan,
                          int quantity, bool timelineAllowed, const char* timelineKey, const char* thenKey) {
  // Without a plan there is no price or period to compute, so the wording rests on the offer
  // alone. This test must stay ahead of the lines that dereference the plan.
  if (!plan) return line(trialRenewalText(texts, offer), KorvelPalette::caption, 13);
  const std::string price = planPrice(*plan, quantity);
  const std::string period = texts.tr(StoreTrialNotice::periodLabel(periodOf(pricingMonths(*plan))));
  const std::optional<time::MicroTime> at = firstChargeAt(offer);
  if (at && timelineAllowed) {
    return TrialStepsTimeline::create({.key = keyOf(timelineKey), .chargeAt = *at, .price = price, .period = period});
  }
  if (thenKey == nullptr) return line(trialRenewalText(texts, offer), KorvelPalette::caption, 13);
  // The date may still have parsed here, when only the timeline was disallowed; then it is
  // formatted for the locale. A date that did not parse is shown just as the offer carries it.
  const std::string date = at ? trialTimelineDate(*at, texts.locale().toString()) : offer.firstCharge;
  return line(texts.tr(thenKey, {{"date", date}, {"price", price}, {"period", period}}), KorvelPalette::caption, 13);
}

// The body key of the card or the trial checkout for the page's method.
std::string bodyKey(SubscriptionPageState& page, const std::string& applePay, const std::string& method,
                    const std::string& gateway, const std::string& international) {
  if (page._webMethod == "stripe_applepay") return applePay;
  if (!selectedWebMethodLabel(page).empty()) return method;
  if (isRuGatewayCheckout(page)) return gateway;
  return international;
}

// A promo quote's amount: its checkout total (else its total) in minor units as "12.34 CUR".
std::string quoteAmount(const PromoQuote& quote) {
  // Amount and currency fall back separately. A quote with neither checkout field, a total of 1234
  // and currency USD gives "12.34 USD". The pair matches only if a quote carries both checkout
  // fields or neither, because nothing here converts between currencies.
  const long long minor = quote.checkoutTotal().value_or(quote.total());
  const std::string currency = quote.checkoutCurrency().value_or(quote.currency());
  return promoMinorAmount(minor) + " " + currency;
}

// One side of the promo-or-trial choice.
ui::WidgetPtr choiceOption(SubscriptionPageState& page, const std::string& key, bool selected, bool enabled,
                           std::string title, ui::WidgetPtr body, std::function<void()> onTap) {
  // A busy page blocks the tap without dimming the option, since opacity and semantics follow
  // `enabled` alone. So with enabled true and _webBusy true the option looks normal but gets an
  // empty onTap.
  const bool active = enabled && !page._webBusy;
  ui::WidgetPtr content = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = selected ? AppIcons::radioChecked : AppIcons::radioUnchecked,
                                      .size = 20,
                                      .color = selected ? KorvelPalette::accent : KorvelPalette::muted}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = {line(std::move(title), KorvelPalette::white, 14,
                                                                 ui::FontWeight::w700),
                                                            gap(6), std::move(body)}})})}});
  // When the selection flips, the fill, the border colour and the border width (1 to 2) move to
  // their new values over 150 ms rather than jumping.
  ui::WidgetPtr box = ui::AnimatedContainer::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accent.withOpacity(0.14) : KorvelPalette::base,
                                       .border = ui::Border::all({.color = selected ? KorvelPalette::accent
                                                                                    : KorvelPalette::dimCaption,
                                                                  .width = selected ? 2.0 : 1.0}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 8})),
       .duration = std::chrono::milliseconds(150),
       .child = std::move(content)});
  return ui::Semantics::create(
      {.key = keyOf(key),
       .button = true,
       .selected = selected,
       .enabled = enabled,
       .checked = selected,
       .child = ui::Opacity::create(
           {.opacity = enabled ? 1.0 : 0.55,
            .child = ui::GestureDetector::create({.onTap = active ? std::move(onTap) : std::function<void()>(),
                                                  .child = std::move(box)})})});
}

// Offers codes to try while the choice has no quote. While the promo field is working, a spinner
// takes the place of the buttons, so a second code cannot be tapped on top of the first.
ui::WidgetPtr promoChoiceChips(SubscriptionPageState& page, const Localizations& texts) {
  std::vector<ui::WidgetPtr> children{line(texts.tr("promo_choice_discount_suggested"), KorvelPalette::caption, 13)};
  if (page._promoField->busy.value()) {
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::all(8),
         .child = ui::Center::create({.child = ui::SizedBox::create(
                                          {.width = 18, .height = 18,
                                           .child = ui::CircularProgressIndicator::create({.strokeWidth = 2})})})}));
  } else {
    for (const json::Json& offer : promoChoiceSuggestions(page)) {
      // The normalised code is used for both the button key and the applied value. It is captured
      // by value below because `offer` refers to an element of a list that lives only as long as
      // the loop.
      const std::string code = normalPromoCode(promoOfferCode(offer));
      std::function<void()> apply;
      // On a busy page the callback stays empty, which leaves the button without an action; the
      // label is still shown.
      if (!page._webBusy) apply = onPage(page, [code](SubscriptionPageState& p) { p._promoField->applyChip(code); });
      children.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.top = 6}),
           .child = ui::OutlinedButton::create({.key = keyOf("promo-choice-offer-" + code),
                                                .onPressed = std::move(apply),
                                                .style = {.minWidth = 10000},
                                                .child = ui::Text::create({.data = promoOfferLabel(offer)})})}));
    }
  }
  return ui::Column::create({.key = keyOf("promo-choice-suggested"),
                             .mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(children)});
}

// Lays the trial and the discount side by side as two radio options. Tapping either calls
// choosePromoOrTrial with true for the trial and false for the discount; nothing is changed during
// the build itself.
ui::WidgetPtr promoTrialChoice(SubscriptionPageState& page, const Localizations& texts) {
  const std::optional<TrialOffer> offer = formTrialOffer(page);
  if (!offer) return ui::SizedBox::create({});
  const std::string code = normalPromoCode(page._promoCode);
  // Both flags are needed for the trial side. One boolean drives both options, so exactly one is
  // marked: a selected trial without recurring payment shows the discount side as chosen.
  const bool trialSide = page._trialSelected && page._webRecurring;
  const int quantity = formTrialQuantity(page);
  const std::optional<Pricing> plan = selectedWebPlan(page);
  // The pointer is null when there is no quote. It is used only during this build and no callback
  // captures it, so the page may replace the quote later without leaving a tap handler with a
  // stale pointer.
  const PromoQuote* quote = quotedPromo(page);
  const bool chips = promoChoiceShowsChips(page);

  ui::WidgetPtr trialBody = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {renewalPart(texts, *offer, plan, quantity, true, "promo-choice-trial-steps", nullptr), gap(4),
                    line(texts.tr("trial_option_note"), KorvelPalette::dimCaption, 12)}});
  ui::WidgetPtr discountBody;
  // The discount side has three states: suggestions when there is no quote but chips apply, a
  // status line when there is neither, and the amount once a quote exists. A quote wins over
  // chips.
  if (!quote && chips) {
    discountBody = promoChoiceChips(page, texts);
  } else if (!quote) {
    // The retry case is tested before the failure case, so a code that meets both gets the requote
    // wording. When neither holds, the quote is taken to be still on its way.
    const char* key = promoRetryHere(page)    ? "promo_requote_failed"
                      : promoFailedHere(page) ? "promo_choice_discount_unavailable"
                                              : "promo_choice_discount_checking";
    discountBody = line(texts.tr(key), KorvelPalette::caption, 13);
  } else {
    // The discount is charged at once, so the date shown is the current day, formatted the same
    // way as the trial's first charge so that the two sides can be compared.
    const std::string today = trialTimelineDate(time::toMicroTime(promoWallNow()), texts.locale().toString());
    discountBody = line(texts.tr("promo_choice_discount_body", {{"amount", quoteAmount(*quote)}, {"date", today}}),
                        KorvelPalette::caption, 13);
  }
  // The trial option is enabled in every state. The discount needs a quote or chips; with neither
  // it is dimmed and ignores taps, but its body still shows the status line.
  return card(keyOf("promo-trial-choice"),
              {line(texts.tr("promo_choice_title", {{"code", code}}), KorvelPalette::white, 15, ui::FontWeight::w700),
               choiceOption(page, "promo-choice-trial", trialSide, true,
                            texts.tr("promo_choice_trial", {{"days", std::to_string(offer->days)}}),
                            std::move(trialBody),
                            onPage(page, [](SubscriptionPageState& p) { choosePromoOrTrial(p, true); })),
               choiceOption(page, "promo-choice-discount", !trialSide, quote != nullptr || chips,
                            texts.tr("promo_choice_discount", {{"code", code}}), std::move(discountBody),
                            onPage(page, [](SubscriptionPageState& p) { choosePromoOrTrial(p, false); }))});
}

// Shown when the trial is selected while a promo quote is held. The amount is copied into a string
// up front and the callback captures nothing, so the quote reference has to last only for this
// build.
ui::WidgetPtr promoReplacesTrialCard(SubscriptionPageState& page, const Localizations& texts, const PromoQuote& quote) {
  const std::string amount = quoteAmount(quote);
  std::function<void()> payNow;
  if (!page._webBusy) {
    payNow = onPage(page, [](SubscriptionPageState& p) {
      TrialOfferAnalytics::recordEvent("promo_trial_choice", {{"placement", "purchase_page_form"}, {"choice", "discount"}});
      // Recording the choice comes first, so the event is sent before the payment flow starts to
      // change the page. The call gets only the page and its options, not the amount printed on
      // the button.
      payNowWithoutTrial(p, "promo_trial_choice", false, /*keepCart=*/true);
    });
  }
  return card(keyOf("promo-replaces-trial"),
              {line(texts.tr("promo_trial_held", {{"code", quote.code()}}), KorvelPalette::white, 15, ui::FontWeight::w700),
               gap(6), line(texts.tr("promo_trial_held_body", {{"amount", amount}}), KorvelPalette::caption, 13),
               ui::Align::create({.alignment = ui::AlignmentGeometry(ui::Alignment::centerLeft),
                                  .child = ui::TextButton::create(
                                      {.key = keyOf("promo-pay-now"),
                                       .onPressed = std::move(payNow),
                                       .child = ui::Text::create(
                                           {.data = texts.tr("promo_trial_pay_now", {{"amount", amount}})})})})});
}

}  // namespace

ui::WidgetPtr buildInlineTrialCard(SubscriptionPageState& page, ui::BuildContext& context) {
  if (!inlineTrialCardVisible(page)) return ui::SizedBox::create({});
  // The offer is dereferenced below without a test. This relies on inlineTrialCardVisible being
  // true only while cardTrialOffer has a value, so the two conditions must be changed together.
  const std::optional<TrialOffer> offer = cardTrialOffer(page);
  const Localizations& texts = ui::Localizations::of(context);
  // Builds can run many times, so the flag on the page limits the record to one per page state.
  // The block stands before the collapsed branch, so a card first shown in compact form is counted
  // too.
  if (!page._inlineTrialCardRecorded) {
    page._inlineTrialCardRecorded = true;
    TrialOfferAnalytics::record("trial_offer_shown", *offer, "purchase_page_card");
  }
  const std::string days = std::to_string(offer->days);
  const std::string title = texts.tr("purchase_trial_card_title", {{"days", days}});
  // In compact form the whole card is a tap target. The same closure serves the card and its
  // button, so either one expands it.
  if (page._inlineTrialCollapsed) {
    std::function<void()> expand = onPage(page, [](SubscriptionPageState& p) { expandInlineTrialCard(p); });
    return ui::GestureDetector::create(
        {.onTap = expand,
         .child = card(keyOf("purchase-trial-card-compact"),
                       {ui::Row::create({.children = {ui::Expanded::create({.child = iconTitle(AppIcons::cardGiftcard,
                                                                                                 title, true)}),
                                                      ui::TextButton::create(
                                                          {.key = keyOf("purchase-trial-card-expand"),
                                                           .onPressed = expand,
                                                           .child = ui::Text::create(
                                                               {.data = texts.tr("purchase_trial_card_expand")})})}})})});
  }
  // The prefix picks a parallel set of texts: a shared tier with Apple Pay uses
  // "shared_trial_card_apple_pay_body", any other tier "purchase_trial_card_apple_pay_body". A new
  // body key is therefore needed under both prefixes.
  const std::string prefix = page._sharedTier ? "shared_" : "purchase_";
  const std::string body = bodyKey(page, prefix + "trial_card_apple_pay_body", prefix + "trial_card_method_body",
                                   prefix + "trial_card_gateway_body", prefix + "trial_card_gateway_intl_body");
  // Being over the limit changes only the label, for example to a text with max 3 when the offer
  // allows 3. The button calls acceptInlineTrial in both cases, so that function has to tell them
  // apart.
  const bool overLimit = inlineTrialOverLimit(page);
  const std::string label = overLimit ? texts.tr("purchase_trial_card_reduce", {{"max", std::to_string(offer->maxQuantity)}})
                                      : texts.tr("store_try_free");
  return card(keyOf("purchase-trial-card"),
              {iconTitle(AppIcons::cardGiftcard, title), gap(8),
               line(texts.tr(body, {{"days", days}, {"method", shownText(texts, selectedWebMethodLabel(page))}}),
                    KorvelPalette::caption, 13),
               gap(12),
               StoreSubscriptionButton::create({.key = keyOf("purchase-trial-card-button"),
                                                .label = label,
                                                .onPressed = onPage(page, [](SubscriptionPageState& p) {
                                                  acceptInlineTrial(p);
                                                })}),
               ui::Center::create({.child = ui::TextButton::create(
                                       {.key = keyOf("purchase-trial-card-dismiss"),
                                        .onPressed = onPage(page, [](SubscriptionPageState& p) { deferInlineTrialCard(p); }),
                                        .child = ui::Text::create({.data = texts.tr("trial_welcome_later")})})})},
              KorvelPalette::accent);
}

ui::WidgetPtr buildTrialOnCard(SubscriptionPageState& page, ui::BuildContext& context) {
  const std::optional<TrialOffer> offer = formTrialOffer(page);
  if (!offer) return ui::SizedBox::create({});
  const Localizations& texts = ui::Localizations::of(context);
  const int quantity = formTrialQuantity(page);
  // The timeline is withheld while the promo-or-trial choice is visible, because that choice draws
  // its own. The same facts then appear here as the "purchase_trial_on_then" sentence, so the page
  // does not show two timelines.
  std::vector<ui::WidgetPtr> children{
      iconTitle(AppIcons::checkCircle, texts.tr("purchase_trial_card_title", {{"days", std::to_string(offer->days)}})),
      gap(8), line(texts.tr("purchase_trial_on_today"), KorvelPalette::white, 13, ui::FontWeight::w400,
                   keyOf("purchase-trial-on-today")),
      gap(8),
      renewalPart(texts, *offer, selectedWebPlan(page), quantity, !promoTrialChoiceVisible(page),
                  "purchase-trial-on-steps", "purchase_trial_on_then")};
  // A single item needs no quantity line; the price above already covers the whole quantity.
  if (quantity > 1) {
    children.push_back(gap(6));
    children.push_back(line(texts.tr("trial_checkout_quantity", {{"quantity", std::to_string(quantity)}}),
                            KorvelPalette::caption, 13, ui::FontWeight::w400, keyOf("gateway-trial-quantity")));
  }
  children.push_back(gap(6));
  children.push_back(line(trialCancelText(texts, offer), KorvelPalette::dimCaption, 12));
  return card(keyOf("purchase-trial-on"), std::move(children), KorvelPalette::accent);
}

// Explains the limit next to the quantity. It shows the page's own unclamped value beside the
// maximum, such as 5 chosen where 3 are allowed. It depends on the visible card as well, because
// cardTrialOffer is dereferenced here without a test.
ui::WidgetPtr buildTrialQuantityNote(SubscriptionPageState& page, ui::BuildContext& context) {
  if (!inlineTrialCardVisible(page) || !inlineTrialOverLimit(page)) return ui::SizedBox::create({});
  const std::optional<TrialOffer> offer = cardTrialOffer(page);
  const Localizations& texts = ui::Localizations::of(context);
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::only({.top = 6}),
       .child = line(texts.tr("purchase_trial_quantity_note", {{"max", std::to_string(offer->maxQuantity)},
                                                               {"quantity", std::to_string(page._webQuantity)}}),
                     KorvelPalette::warning, 13, ui::FontWeight::w400, keyOf("trial-quantity-note"))});
}

ui::WidgetPtr buildPromoTrialSection(SubscriptionPageState& page, ui::BuildContext& context) {
  const Localizations& texts = ui::Localizations::of(context);
  // The choice takes priority, as it already presents a held quote on its discount side. The
  // replacement card is considered only when the choice is hidden, and it needs a selected
  // recurring trial and a quote.
  if (promoTrialChoiceVisible(page)) return promoTrialChoice(page, texts);
  if (page._trialSelected && page._webRecurring) {
    if (const PromoQuote* quote = quotedPromo(page)) return promoReplacesTrialCard(page, texts, *quote);
  }
  return ui::SizedBox::create({});
}

ui::WidgetPtr buildTrialCheckout(SubscriptionPageState& page, ui::BuildContext& context) {
  const std::optional<TrialOffer> offer = trialOffer(page);
  const Localizations& texts = ui::Localizations::of(context);
  if (!offer) return ui::SizedBox::create({});
  // Preselects the first method on the first build only, so that a method picked later survives
  // rebuilds. It has to run before the method label and body key are read below, or the first
  // frame would describe the previous method.
  if (!page._trialMethodSet) {
    page._trialMethodSet = true;
    const std::vector<CheckoutMethod> methods = webMethods(page);
    if (!methods.empty()) page._webMethod = methods.front().id;
  }
  const std::optional<Pricing> plan = gatewayTrialPlan(page);
  // std::clamp is undefined when its upper bound is below the lower one, so the bound is raised to
  // at least 1. With 5 on the page and a limit of 3 the result is 3; with a limit of 0 it is 1.
  // The page's own quantity is left as it is.
  const int quantity = std::clamp(page._webQuantity, 1, std::max(1, offer->maxQuantity));
  const std::string days = std::to_string(offer->days);
  const std::string method = shownText(texts, selectedWebMethodLabel(page));

  std::vector<ui::WidgetPtr> children;
  children.push_back(line(texts.tr(page._sharedTier ? "shared_trial_checkout_title" : "trial_welcome_checkout_title"),
                          KorvelPalette::white, 22, ui::FontWeight::w700));
  children.push_back(gap(10));
  const std::string body = bodyKey(page, "trial_welcome_apple_pay_body", "trial_welcome_method_body",
                                   "trial_welcome_gateway_body", "trial_welcome_gateway_intl_body");
  children.push_back(line(texts.tr(body, {{"days", days}, {"date", offer->firstCharge}, {"method", method}}),
                          KorvelPalette::caption, 14));

  std::vector<ui::WidgetPtr> box{
      ui::Row::create({.children = {ui::Expanded::create({.child = line(texts.tr("trial_welcome_today"),
                                                                        KorvelPalette::white, 14)}),
                                    line(texts.tr("trial_welcome_free"), KorvelPalette::accent, 14,
                                         ui::FontWeight::w700)}})};
  if (quantity > 1) {
    box.push_back(gap(6));
    box.push_back(line(texts.tr("trial_checkout_quantity", {{"quantity", std::to_string(quantity)}}),
                       KorvelPalette::caption, 13, ui::FontWeight::w400, keyOf("gateway-trial-quantity")));
  }
  box.push_back(ui::Container::create({.color = KorvelPalette::dimCaption,
                                       .height = 1,
                                       .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10}))}));
  // Without a plan the price box falls back to the offer's own renewal wording. The same missing
  // plan later replaces the confirm button with a notice.
  if (plan) {
    box.push_back(line(texts.tr("store_trial_then",
                                {{"price", planPrice(*plan, quantity)},
                                 {"period", texts.tr(StoreTrialNotice::periodLabel(periodOf(pricingMonths(*plan))))}}),
                       KorvelPalette::caption, 13));
  } else {
    box.push_back(line(trialRenewalText(texts, *offer), KorvelPalette::caption, 13));
  }
  children.push_back(card(nullptr, std::move(box)));
  children.push_back(gap(16));
  children.push_back(line(texts.tr("trial_welcome_gateway_method"), KorvelPalette::white, 14, ui::FontWeight::w700));
  children.push_back(buildWebMethodGrid(page, context));
  children.push_back(gap(8));
  children.push_back(line(trialCancelText(texts, offer), KorvelPalette::dimCaption, 12));

  if (page._webMessage) {
    // A promo block replaces the plain message with a notice that can open the pending order. The
    // message must still be set for it to appear, since the block is looked at only inside this
    // branch.
    if (page._webPromoBlock) {
      children.push_back(PromoBlockNotice::create(
          {.block = *page._webPromoBlock,
           .onOpen =
               [weak = std::weak_ptr<ui::StateBase>(page.weak_from_this())](const PromoBlock& block) {
                 // The handler must return a future, so it cannot use onPage and does the weak
                 // lookup itself. If the page has gone it answers with a ready, empty result.
                 // Otherwise the shared pointer is handed on, and the asynchronous work gets an
                 // owner rather than a bare reference.
                 auto shown = SubscriptionPageState::mountedPage(weak);
                 if (!shown) return toolkit::async::makeReadyFuture(std::optional<std::string>());
                 return toolkit::async::Future<std::optional<std::string>>(openPromoPendingOrder(shown, block));
               },
           .locked = page._webBusy,
           .placement = "order_failure"}));
    } else {
      children.push_back(gap(10));
      // The message is a translation key, or a text the backend already worded.
      children.push_back(line(shownText(texts, *page._webMessage), page._webMessageIsInfo ? KorvelPalette::caption : KorvelPalette::warning,
                              14, ui::FontWeight::w400, keyOf("web-message")));
    }
    // Nested under the message on purpose of order: the button follows the text that explains the
    // failure, and without a message it is not shown. Like the rescue cards below, it is hidden
    // while a request is running.
    if (page._promoFailureShown && !page._webBusy) children.push_back(buildPayWithoutPromoButton(page, context));
  }
  if (page._pairDownsellRescueShown && !page._webBusy) children.push_back(buildNopayPairDownsellRescueCard(page, context));
  // The binding rescue card and the handoff button exclude each other, with the rescue card first.
  // The handoff test is also reached when a rescue is flagged but the page is busy.
  if (page._bindingRescueShown && !page._webBusy) {
    children.push_back(buildBindingRescueCard(page, context));
  } else if (showWebOrderHandoff(page)) {
    children.push_back(buildWebOrderHandoffButton(page, context, "trial_checkout"));
  }

  children.push_back(gap(16));
  // Busy is tested first, so the spinner stands in for the confirm button and a second start
  // cannot be tapped from it. Next comes the missing plan, which leaves nothing to confirm; only
  // then is the button built.
  if (page._webBusy) {
    children.push_back(ui::Center::create({.child = ui::CircularProgressIndicator::create({})}));
  } else if (!plan) {
    children.push_back(line(texts.tr("store_offer_changed"), KorvelPalette::warning, 14));
  } else {
    // The plan is copied into the callback, so the tap starts the trial with the plan whose price
    // was drawn, even if the page's selection has changed since this build.
    const Pricing chosen = *plan;
    children.push_back(StoreSubscriptionButton::create(
        {.key = keyOf("gateway-trial-confirm"),
         .label = texts.tr("trial_welcome_confirm"),
         .onPressed = onPage(page, [chosen](SubscriptionPageState& p) { startGatewayTrial(p.self(), chosen); })}));
  }
  children.push_back(gap(8));
  children.push_back(ui::Text::create({.data = texts.tr("trial_welcome_gateway_confirm"),
                                       .style = partText(KorvelPalette::dimCaption, 12),
                                       .textAlign = ui::TextAlign::center}));
  // This callback captures a copy of the offer and not the page, so it needs no check that the
  // page is still mounted. It also stays available while the page is busy.
  children.push_back(ui::Center::create(
      {.child = ui::TextButton::create({.key = keyOf("trial-manage-subscription"),
                                        .onPressed = [offer] { manageTrialSubscription(offer); },
                                        .child = ui::Text::create({.data = texts.tr("store_manage_subscription")})})}));

  // The content height varies with messages, rescue cards and the method grid, so the column
  // scrolls. On wide windows it is centred and held to a width of 560.
  return ui::SingleChildScrollView::create(
      {.key = keyOf("gateway-trial-checkout"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
       .child = ui::Center::create(
           {.child = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints{.maxWidth = 560},
                 .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(children)})})})});
}

}  // namespace korvel::app
