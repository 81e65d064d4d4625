// The in-app checkout view: the column of the form, top to bottom, and the bar under it. The
// cards of the other folders are placed here under the conditions of the view; each builder
// decides its own content.

#include "app/pages/subscription/checkout_view/in_app_checkout_view.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/subscription/checkout_view/checkout_form.h"
#include "app/pages/subscription/checkout_view/purchase_top_cards.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/free_order/free_order_view.h"
#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/pricing/plan_selection.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_section.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/pages/subscription/slots/slot_cards.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/trial/trial_cards.h"
#include "app/pages/subscription/web_checkout/web_action_bar.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/checkout/trial_offer.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/capacity/shared_capacity_hint.h"
#include "app/widgets/checkout/components/checkout_scroll_fade.h"
#include "app/widgets/checkout/page_parts/crypto_how_to.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "app/widgets/checkout/quantity/subscription_quantity_selector.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/product_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// String keys let the tests find a widget by name, for example "web-plan-501-y1".
ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// A left-aligned line of the form in `color` (the warning colour carries meaning: a note that
// changes what is bought).
ui::WidgetPtr note(const std::string& key, std::string text, ui::Color color = KorvelPalette::muted, double size = 13) {
  // The text is aligned to the start and not to the left, so in a right-to-left language such as
  // Arabic it begins on the right.
  return BodySimpleText::create(
      {.key = keyed(key), .text = std::move(text), .color = color, .fontSize = size, .textAlign = ui::TextAlign::start});
}

// Each widget is moved out through addShown, so null entries of a builder's list are dropped
// instead of reaching the column.
void addAll(ui::WidgetList& to, ui::WidgetList widgets) {
  for (ui::WidgetPtr& w : widgets) addShown(to, std::move(w));
}

// One plan button per web plan (key "web-plan-<pricing id>").
void addPlanButtons(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::vector<Pricing> plans = webPlans(page);
  // Both lookups may come back empty. Then no button is drawn as selected, or none carries the
  // best-value badge.
  const std::optional<Pricing> selected = selectedWebPlan(page);
  const std::optional<Pricing> best = webBestValue(plans);
  // The number of locations being bought scales the prices on the buttons. With three locations
  // the one-month plan at 5 USD reads "15 USD".
  const int count = webLocationCount(page);
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  for (const Pricing& plan : plans) {
    const int months = pricingMonths(plan);
    const std::optional<std::string> monthly = webMonthlyPrice(plans, plan);
    // The plan price and the monthly price both go through webPlanAmount, so the saving line
    // speaks of the same quantity as the price on the button. Without a monthly price the line is
    // asked for with no comparison value, and it may then be missing, as it is for the one-month
    // plan.
    const std::optional<std::string> line =
        termValue(texts, webPlanAmount(page, plan.price), plan.currency,
                  monthly ? std::optional<std::string>(webPlanAmount(page, *monthly)) : std::nullopt, months);
    std::optional<std::string> priceNote;
    // Both notes use the same place on the button. From two locations on, the count note replaces
    // the rouble note.
    if (count < 2) {
      priceNote = rubNote(page, plan);
    } else {
      priceNote = texts.plural("plan_price_for_vpns", count);
    }
    // The button gets its whole state from this build: badge and selection are found by comparing
    // pricing ids. The height follows the description, 88 with a saving line and 72 without one.
    children.push_back(ProductButton::create(
        {.key = keyed("web-plan-" + plan.pricingId),
         .title = planDurationLabel(texts, months),
         .price = webPlanPriceText(page, plan, count),
         .saleBadge = best && best->pricingId == plan.pricingId ? std::optional<std::string>(texts.tr("annual_best_price"))
                                                                 : std::nullopt,
         .description = line,
         .priceNote = priceNote,
         .onPressed =
             [weak, plan] {
               // The callback can outlive the page, so it holds a weak reference and does nothing
               // once the page is no longer mounted. The plan is captured by value because the
               // list it comes from ends with this build.
               if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
                 selectWebPlan(*live, plan);
               }
             },
         .selected = selected && selected->pricingId == plan.pricingId,
         .height = line ? 88.0 : 72.0}));
    children.push_back(gap(8));
  }
}

// The subscription quantity block of the auto-renewal mode.
void addSubscriptionQuantity(SubscriptionPageState& page, ui::BuildContext& context, const std::optional<Pricing>& plan,
                             ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The note reads page._sharedRecurring without a check of its own, so this condition has to
  // imply that the subscription is set.
  if (sharedGatewayAnother(page)) {
    children.push_back(note("shared-gateway-another",
                            texts.tr("shared_gateway_another_subscription",
                                     {{"id", std::to_string(page._sharedRecurring->id)},
                                      {"quantity", std::to_string(page._sharedRecurring->quantity)}}),
                            KorvelPalette::warning));
    children.push_back(gap(8));
  }
  // For the shared tariff the upper bound follows the seats, but std::max keeps it from falling
  // under the smallest purchase. With 1 seat available and a minimum purchase of 3 the bound is 3.
  // The other tariffs use the fixed limit.
  const int maximum = page._sharedTier ? std::max(sharedWebMaxQuantity(page), minimumPurchaseQuantity(page)) : kMaxOrderQuantity;
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The selector shows page._webQuantity and reports a change through changeWebQuantity, which
  // also raises values under the minimum. The page therefore stays the one holder of the quantity.
  children.push_back(SubscriptionQuantitySelector::create(
      {.key = keyed("web-subscription-quantity"),
       .value = page._webQuantity,
       .minimum = webMinimumQuantity(page),
       .maximum = maximum,
       .onChanged = [weak](int value) {
         if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
           changeWebQuantity(*live, value);
         }
       }}));
  if (page._sharedTier && plan) addShown(children, SharedCapacityHint::create({.pricingId = plan->pricingId}));
  // The note about the trial is optional. A null result adds nothing, so no gap is placed for it
  // here.
  addShown(children, buildTrialQuantityNote(page, context));
  // The total is worked out from the plan's price, so it is left out while no plan is selected.
  // Three locations at 5 USD give "3 locations, total: 15 USD".
  if (plan) {
    children.push_back(gap(6));
    children.push_back(note("web-subscription-total",
                            texts.tr("subscription_quantity_price",
                                     {{"slots", slotCountLabel(texts, page._webQuantity)},
                                      {"price", webTotal(*plan, page._webQuantity) + " " + plan->currency}}),
                            KorvelPalette::white, 14));
  }
  children.push_back(gap(6));
  children.push_back(note("web-slot-explainer",
                          texts.tr(page._sharedTier ? "shared_slot_explainer" : "subscription_slot_explainer")));
  children.push_back(gap(4));
  // With no plan selected the hint falls back to a period of one month, so the sentence still has
  // a number to show.
  children.push_back(note("web-subscription-hint",
                          texts.tr("checkout_subscription_hint",
                                   {{"months", std::to_string(plan ? pricingMonths(*plan) : 1)}})));
}

// The payment methods with the referral switch; the grid is left out when the referral balance
// pays the whole total.
void addPaymentMethods(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  children.push_back(BodyTitleText::create(
      {.key = keyed("checkout-payment-method"), .text = texts.tr("checkout_payment_method"), .fontSize = 17,
       .textAlign = ui::TextAlign::start}));
  children.push_back(gap(10));
  // The switch is added before the check that may leave out the grid. It stays on the form when
  // the balance pays everything, so the choice can still be changed there.
  if (referralEligible(page)) {
    addShown(children, buildReferralSwitch(page, context));
    children.push_back(gap(8));
  }
  const double applied = referralApplied(page);
  // The test for a positive amount matters when the total is 0: without it 0 >= 0 would hold and
  // the methods would vanish although no balance is used. With 5 applied to a total of 5 the
  // function ends here, which also leaves out the crypto instructions.
  if (applied > 0 && applied >= referralTotal(page)) return;
  children.push_back(buildWebMethodGrid(page, context));
  const std::vector<CheckoutMethod> methods = webMethods(page);
  // The instructions depend on the methods really offered, not on the country alone. They need a
  // crypto-only country, one-time payment and "cryptomus" in the current list.
  const bool cryptoOffered = std::any_of(methods.begin(), methods.end(),
                                         [](const CheckoutMethod& m) { return m.id == "cryptomus"; });
  if (isCryptoOnlyCheckoutCountry(page._checkoutCountry) && !page._webRecurring && cryptoOffered) {
    children.push_back(gap(10));
    children.push_back(CryptoHowTo::create({}));
  }
}

// The promo field and the one line that may follow it.
void addPromo(SubscriptionPageState& page, ui::BuildContext& context, const std::optional<Pricing>& plan,
              ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The promo section needs a plan to apply to. Without one neither the field nor its gap is
  // added.
  if (promoEligible(page) && plan) {
    children.push_back(gap(16));
    addShown(children, buildPromoSection(page, context));
  }
  // This return skips both branches below, so a promo refused for several locations gets no second
  // line under the section.
  if (promoOfferedForMethod(page) && promoMultiLocation(page) && plan) return;  // the promo section says why
  // The trial section appears while the choice is open. It also stays once the trial has been
  // selected under auto-renewal with a quoted promo, even if the first condition no longer holds.
  if (promoTrialChoiceVisible(page) || (page._trialSelected && page._webRecurring && quotedPromo(page) != nullptr)) {
    children.push_back(gap(8));
    addShown(children, buildPromoTrialSection(page, context));
  } else if (!promoEligible(page) && !page._promoCode.empty()) {
    children.push_back(gap(8));
    children.push_back(note("promo-cart-unsupported", texts.tr("promo_cart_unsupported")));
  }
}

// Items 5 to 12 of the form: mode, plans, quantity, methods and promo.
void addOrderForm(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetList& children) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The shared tariff has a choice between the payment modes only when it can renew automatically.
  // Without that the toggle is left out together with its gap.
  if (!page._sharedTier || sharedAutoRenew(page)) {
    children.push_back(buildWebModeToggle(page, context));
    children.push_back(gap(12));
  }
  if (page._recurring) {
    std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    children.push_back(SecondaryTextButton::create(
        {.key = keyed("web-manage-subscription"),
         .label = texts.tr("recurring_manage_subscription"),
         .onPressed = [weak] {
           // The management screen is opened with the live page's own context, taken at the moment
           // of the tap, and not with the context of the build that made the button.
           if (std::shared_ptr<SubscriptionPageState> live = SubscriptionPageState::mountedPage(weak)) {
             openRecurringManagement(*live, live->context());
           }
         }}));
    children.push_back(gap(8));
  }
  // In a crypto-only country the note explains two states: auto-renewal is selected, or the crypto
  // trial has been withdrawn. A plain one-time order there gets no note.
  if (isCryptoOnlyCheckoutCountry(page._checkoutCountry) && (page._webRecurring || page._cryptoTrialWithdrawn)) {
    children.push_back(buildCryptoOnlyNote(page, context));
    children.push_back(gap(12));
  }
  addPlanButtons(page, context, children);

  // The selection is read once and handed to the quantity and promo parts, so they all speak of
  // the same plan.
  const std::optional<Pricing> plan = selectedWebPlan(page);
  const bool entry = entryForExit(page).has_value();
  // The one-time block and the subscription block below exclude each other through
  // page._webRecurring, and an entry from entryForExit leaves out both. The plan is checked
  // because the total dereferences it. A pending invoice being paid gets no quantity choice here.
  if (!entry && !page._webRecurring && !paysPendingInvoice(page) && plan) {
    addAll(children, buildOneTimeQuantityBlock(page, context, /*web=*/true,
                                               webTotal(*plan, oneTimeCount(page)) + " " + plan->currency));
  }
  // A shared subscription needs room for at least two seats before a quantity is offered. With a
  // maximum of 1 there would be nothing to choose.
  if (!entry && page._webRecurring &&
      (!page._sharedTier || (sharedAutoRenew(page) && sharedWebMaxQuantity(page) > 1))) {
    children.push_back(gap(8));
    addSubscriptionQuantity(page, context, plan, children);
  }
  children.push_back(gap(20));
  addPaymentMethods(page, context, children);
  addPromo(page, context, plan, children);
}

}  // namespace

// Builds the view anew from the page's state on each call. The widgets are gathered in one list
// from top to bottom, which becomes the scrolling column, while the app bar and the action bar
// stay outside it and do not scroll.
ui::WidgetPtr buildInAppCheckoutView(SubscriptionPageState& page, ui::BuildContext& context) {
  // This comes before the builders because they depend on the chosen payment method. The top
  // cards, for example, test page._webMethod.
  initializeOrdinaryGatewayMethod(page);
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const SubscriptionPageProps& props = page.props();

  ui::WidgetList children;
  // The heading gives way to the route banner when that is shown. The free tariff keeps the
  // heading in either case.
  if (!routeBannerShown(page) || page._freeTariff) {
    children.push_back(BodyTitleText::create({.key = keyed("checkout-choose-plan"), .text = texts.tr("checkout_choose_plan"), .fontSize = 20}));
    children.push_back(gap(14));
  }
  // The purchase and trial cards need a paid tariff and a chosen location. In the other two states
  // the column goes on with the shared offer.
  if (!page._freeTariff && !props.locationUnchosen) {
    // The test drive's pair downsell card stands under the web action bar (one place only).
    // The test drive's checkout card stands first when the keep-and-buy flow opened the page.
    addPurchaseTopCards(children, page, context);
    // One of two trial cards is asked for, depending on whether the trial is on. Either may be
    // null, but the small gap after it is added regardless.
    addShown(children, formTrialOn(page) ? buildTrialOnCard(page, context) : buildInlineTrialCard(page, context));
    children.push_back(gap(4));
  }
  // This stands outside the conditions around it, so the shared offer is asked for in all three
  // states. Its builder returns null when there is nothing to show.
  addShownCard(children, buildSharedVpnOffer(page, context));

  // The free tariff is tested before the missing location, so a free order shows its content even
  // when no location was chosen. The choice of the bar below tests in the same order, and the two
  // must stay in step.
  if (page._freeTariff) {
    addAll(children, buildFreeOrderContent(page, context));
  } else if (props.locationUnchosen) {
    addShown(children, chooseLocationHint(page, context));
  } else {
    addOrderForm(page, context, children);
  }
  // The fade lies over the bottom of the scroll area. This space of the same height lets the last
  // item be scrolled clear of it.
  children.push_back(gap(CheckoutScrollFade::kHeight));

  // The bar stays null while a paid tariff has no location, since there is nothing to order yet.
  ui::WidgetPtr bar;
  if (page._freeTariff) {
    bar = buildFreeActionBar(page, context);
  } else if (!props.locationUnchosen) {
    bar = buildWebActionBar(page, context);
  }

  // The free content takes its side padding from the context and the paid form uses a fixed 16.
  // Only the left and right values are used below. The bottom is 0 because the spacer already
  // leaves room there.
  const ui::EdgeInsets sides = page._freeTariff ? checkoutColumnPadding(context) : ui::EdgeInsets::symmetric({.horizontal = 16});
  // Expanded gives the scroll area the height that the app bar and the action bar leave over.
  // Inside the stack the fade comes second, so it is painted above the scrolling form and stays at
  // the bottom edge.
  ui::WidgetList column{
      pageAppBar(page, context),
      ui::Expanded::create({.child = ui::Stack::create(
                                {.children = {ui::SingleChildScrollView::create(
                                                  {.padding = ui::EdgeInsets::fromLTRB(sides.left, 8, sides.right, 0),
                                                   .child = ui::Column::create(
                                                       {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                        .children = std::move(children)})}),
                                              ui::Positioned::create({.left = 0, .right = 0, .bottom = 0,
                                                                      .child = CheckoutScrollFade::create({})})}})})};
  // A null bar is not added as a child. The scroll area then reaches down to the end of the view.
  if (bar) column.push_back(std::move(bar));
  return PrimaryBackground::create(
      {.child = ui::Column::create({.key = keyed(kInAppCheckoutKey),
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(column)})});
}

}  // namespace korvel::app
