/*
 * Builds the bottom bar of the web checkout from the current page state: summary line, amount,
 * buttons and the notices beside them. webActionBarTexts works out the wording and the amount
 * without touching widgets, and buildWebActionBar turns the result into a CheckoutActionBar and
 * attaches the tap handlers. The notices column gathers errors, rescue cards and the order handoff
 * button, using the same visibility test that is exposed to other callers. Handlers hold the page
 * weakly and look it up again on each tap, so a tap after the page is gone does nothing.
 */
#include "app/pages/subscription/web_checkout/web_action_bar.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/models/catalog_price.h"
#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/frame/page_notices.h"
#include "app/pages/subscription/pricing/plan_prices.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/promo/promo_requote.h"
#include "app/pages/subscription/promo/promo_section.h"
#include "app/pages/subscription/rescue/gateway_alternatives.h"
#include "app/pages/subscription/rescue/rescue_cards.h"
#include "app/pages/subscription/rescue/store_fallback.h"
#include "app/pages/subscription/slots/order_target.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/slots/referral_balance.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/web_checkout.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/gateway/gateway_unavailable_hint.h"
#include "app/widgets/checkout/promo/promo_block_notice.h"
#include "app/widgets/checkout/promo/promo_breakdown.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;

std::string twoDecimals(double amount) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

// The trim matters when one side is empty: "0.00" with no currency gives "0.00" and not "0.00 "
// with a trailing space.
std::string joined(const std::string& amount, const std::string& currency) {
  return std::string(text::trim(amount + " " + currency));
}

// A message is a translation key when the language has it, else a text shown as it came.
std::string messageText(const toolkit::l10n::Localizations& texts, const std::string& message) {
  return texts.find(message) != nullptr ? texts.tr(message) : message;
}

// Recurring plans and one-time purchases keep their counts apart, so the count must be read
// through the current mode.
int locationCount(const SubscriptionPageState& page) {
  return page._webRecurring ? page._webQuantity : oneTimeCount(page);
}

// The stored method id can be absent from the current list; the summary then leaves the method out
// instead of labelling one that cannot be chosen.
bool methodOffered(const SubscriptionPageState& page) {
  for (const CheckoutMethod& method : webMethods(page)) {
    if (method.id == page._webMethod) return true;
  }
  return false;
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Dereferences _gatewayUnavailable without a test, so the caller has to check that it is set, as
// notices does.
ui::WidgetPtr gatewayHint(SubscriptionPageState& page) {
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return GatewayUnavailableHint::create({.method = webMethodLabel(page, page._gatewayUnavailable->method),
                                         .onTap = [weak] {
                                           if (std::shared_ptr<SubscriptionPageState> mounted =
                                                   SubscriptionPageState::mountedPage(weak)) {
                                             openGatewayUnavailableSheet(mounted, "hint").ignore();
                                           }
                                         }});
}

// Returns null when there is nothing to show. Cards and the handoff button are held back while a
// checkout is busy, but a message stays visible, with a promo block notice locked rather than
// removed.
ui::WidgetPtr notices(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool busy = page._webBusy;
  const bool cardShown = !busy && (page._gatewayUnavailable || page._pairDownsellRescueShown ||
                                   page._cryptomusPromptShown || page._bindingRescueShown);
  if (!page._webMessage && !showWebOrderHandoff(page) && !cardShown) return nullptr;
  ui::WidgetList column;
  // Gaps go between children only, and a null child adds neither itself nor a gap: two notices
  // give three entries, a single one gives no spacing at all.
  const auto add = [&](ui::WidgetPtr child) {
    if (!child) return;
    if (!column.empty()) column.push_back(gap(8));
    column.push_back(std::move(child));
  };
  if (page._gatewayUnavailable && !busy) add(gatewayHint(page));
  if (page._webMessage) {
    // A promo block takes the place of the plain text, yet it is shown only while _webMessage is
    // set too.
    if (page._webPromoBlock) {
      std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
      add(PromoBlockNotice::create({.block = *page._webPromoBlock,
                                    .onOpen =
                                        [weak](const PromoBlock& block) {
                                          std::shared_ptr<SubscriptionPageState> mounted =
                                              SubscriptionPageState::mountedPage(weak);
                                          // Both returns must have the same type for the lambda's
                                          // result to be deduced, so a vanished page answers with
                                          // a ready future holding no value.
                                          if (!mounted)
                                            return toolkit::async::makeReadyFuture(std::optional<std::string>());
                                          return openPromoPendingOrder(mounted, block).future();
                                        },
                                    .locked = busy,
                                    .placement = "order_failure"}));
    } else {
      const ui::Color color = page._webMessageIsInfo ? KorvelPalette::muted : KorvelPalette::danger;
      add(noticeText(page, "subscription_checkout_failed", page._webMessageStamp,
                     plainErrorText(messageText(texts, *page._webMessage), color,
                                    ui::ValueKey<std::string>::make(kWebMessageKey))));
    }
  }
  if (page._webMessage && page._promoFailureShown && !busy) add(buildPayWithoutPromoButton(page, context));
  if (page._pairDownsellRescueShown && !busy) add(buildNopayPairDownsellRescueCard(page, context));
  if (page._cryptomusPromptShown && !busy) add(buildCryptomusUnpaidPromptCard(page, context));
  // The binding card gives way to the unpaid prompt, and it excludes the handoff button. With the
  // prompt and the binding flag both set, the prompt shows and the handoff button may still follow
  // it.
  if (page._bindingRescueShown && !busy && !page._cryptomusPromptShown) {
    add(buildBindingRescueCard(page, context));
  } else if (showWebOrderHandoff(page)) {
    add(buildWebOrderHandoffButton(page, context));
  }
  // The early return above tests flags only, whereas a builder may hand back null, so the column
  // is tested again to avoid an empty keyed Column.
  if (column.empty()) return nullptr;
  return ui::Column::create({.key = ui::ValueKey<std::string>::make(kWebNoticesKey),
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(column)});
}

}  // namespace

// Computes the texts from state alone. The same conditions (trial, referral balance, pending
// invoice, promo) steer amount, breakdown and note, so a change to one of them usually has to be
// carried through the others.
WebActionBarTexts webActionBarTexts(const SubscriptionPageState& page, const toolkit::l10n::Localizations& texts) {
  WebActionBarTexts bar;
  const std::optional<Pricing> plan = selectedWebPlan(page);
  const int count = locationCount(page);
  const double applied = referralApplied(page);
  const double referral = referralTotal(page);
  const PromoQuote* promo = validPromo(page);
  const bool formTrial = formTrialOn(page);
  // Includes the presence of pendingPayment, which is what lets the amount branch below
  // dereference it directly.
  const bool paysPending = paysPendingInvoice(page) && page.props().pendingPayment.has_value();

  std::vector<std::string> parts;
  if (page._sharedTier) parts.push_back("SHARED \u00B7 DRAXO");
  if (plan) parts.push_back(planDurationLabel(texts, pricingMonths(*plan)));
  if (count > 1) parts.push_back(texts.tr("checkout_summary_vpns", {{"count", std::to_string(count)}}));
  // When the referral balance covers the entire referral total, no payment method is involved and
  // the bonus label replaces it. A partial balance, say 2 of 5, still names the method.
  if (applied > 0 && applied == referral) {
    parts.push_back(texts.tr("bonus_use"));
  } else if (methodOffered(page)) {
    parts.push_back(webMethodLabel(page, page._webMethod));
  }
  for (const std::string& part : parts) {
    // Skipping empty labels keeps the separators from doubling: "A", "" and "B" become "A · B".
    if (part.empty()) continue;
    if (!bar.summary.empty()) bar.summary += " \u00B7 ";
    bar.summary += part;
  }

  // The first match decides the amount: trial, referral balance, no plan, pending invoice, promo,
  // then the plan's own price. The no-plan branch has to stay ahead of those below it, since they
  // dereference the plan.
  if (formTrial) {
    bar.total = joined("0.00", plan ? plan->currency : "");
  } else if (applied > 0) {
    // With a referral total of 5 and 2 applied this reads "3.00 USD"; the clamp keeps a larger
    // balance from giving a negative amount.
    bar.total = twoDecimals(std::max(0.0, referral - applied)) + " USD";
  } else if (!plan) {
    bar.total.clear();
  } else if (paysPending) {
    // A pending payment may carry no order, in which case the amount stays empty rather than
    // showing the plan price.
    const std::optional<PendingOrder>& order = page.props().pendingPayment->order;
    bar.total = order ? joined(tidyPrice(order->amount), order->currency) : std::string();
  } else if (promo != nullptr) {
    // The checkout total wins over the promo's general total when present. Amounts are in
    // hundredths, so 1250 prints as "12.50".
    const double minor = static_cast<double>(promo->checkoutTotal().value_or(promo->total()));
    // Falls back from the checkout currency to the promo's own, and to the plan's only when that
    // one is empty.
    const std::string currency =
        promo->checkoutCurrency().value_or(promo->currency().empty() ? plan->currency : promo->currency());
    bar.total = joined(twoDecimals(minor / 100.0), currency);
  } else if (page._webRecurring) {
    bar.total = joined(webTotal(*plan, page._webQuantity), plan->currency);
  } else if (oneTimeCount(page) >= 2) {
    bar.total = joined(webTotal(*plan, oneTimeCount(page)), plan->currency);
  } else {
    // Reached only for a one-time purchase with a count below two, where the catalog price is
    // formatted directly instead of going through webTotal.
    const std::string price =
        page._sharedTier ? formatSharedCatalogPrice(plan->price) : formatCatalogPrice(plan->price);
    bar.total = joined(price, plan->currency);
  }

  // The rows explain a promo amount, so they are dropped when a trial, the referral balance or a
  // pending invoice has set the total.
  if (!formTrial && applied <= 0 && !paysPending) bar.breakdown = promoBreakdownRows(texts, promo);

  if (formTrial) {
    // A trial outranks the promo label here too. Without a trial, the first-payment label needs a
    // promo whose next charge is at least 1; otherwise the suffix is left unset.
    bar.subLabel = texts.tr("purchase_trial_today");
  } else if (promo != nullptr && promo->nextCharge() >= 1) {
    bar.subLabel = texts.tr("promo_first_payment");
  }

  // The note is computed from the plan price, so it appears only when that price is the amount
  // shown.
  if (!formTrial && applied <= 0 && !paysPending && promo == nullptr && plan) {
    // A one-time count of 0 or 1 is passed as 1, a count of 3 as 3.
    const int noteCount = page._webRecurring ? page._webQuantity : (oneTimeCount(page) >= 2 ? oneTimeCount(page) : 1);
    bar.amountNote = rubNote(page, *plan, noteCount);
  }

  // Unlike the other fields, primaryLabel holds a translation key; buildWebActionBar translates
  // it. The gift test precedes the recurring one, so a gift on a recurring plan reads as an
  // activation and not a subscription.
  if (formTrial) {
    bar.primaryLabel = "trial_welcome_confirm";
  } else if (promo != nullptr && promo->gift()) {
    bar.primaryLabel = "promo_activate_gift";
  } else if (page._webRecurring) {
    bar.primaryLabel = "checkout_subscribe";
  } else if (page._sharedTier) {
    bar.primaryLabel = "shared_vpn_buy";
  } else {
    bar.primaryLabel = "checkout_pay";
  }
  return bar;
}

// An unset _webRoute counts as false. The failure comes from the page's props and is ignored once
// kitUnchanged is false.
bool hasPendingOrderFailure(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  return page._webRoute.value_or(false) && props.kitUnchanged && props.pendingPayment &&
         props.pendingPayment->failure.has_value();
}

// Either the page's own flag or a failed pending order is enough, but both need the web route and
// an idle page.
bool showWebOrderHandoff(const SubscriptionPageState& page) {
  return page._webRoute.value_or(false) && !page._webBusy && (page._orderHandoffShown || hasPendingOrderFailure(page));
}

ui::WidgetPtr buildWebOrderHandoffButton(SubscriptionPageState& page, ui::BuildContext& context,
                                         std::string placement) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  std::function<void()> onPressed;
  // While busy the callback stays empty and the button is handed no action. The check is made here
  // as well because callers can build the button without asking showWebOrderHandoff first.
  if (!page._webBusy) {
    // Captures placement by copy, since the closure outlives this call.
    onPressed = [weak, placement] {
      if (std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak)) {
        openWebOrderHandoff(mounted, placement).ignore();
      }
    };
  }
  return ui::SizedBox::create(
      {.width = std::numeric_limits<double>::infinity(),
       .child = ui::OutlinedButton::create(
           {.key = ui::ValueKey<std::string>::make(kOrderHandoffButtonKey),
            .onPressed = std::move(onPressed),
            .child = ui::Row::create(
                {.mainAxisAlignment = ui::MainAxisAlignment::center,
                 .mainAxisSize = ui::MainAxisSize::min,
                 .children = {
                     ui::Icon::create({.icon = AppIcons::openInNew, .size = 18, .color = KorvelPalette::white}),
                     ui::SizedBox::create({.width = 8}),
                     ui::Flexible::create(
                         {.child = ui::Text::create(
                              {.data = texts.tr("binding_rescue_site"),
                               .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15}})})}})})});
}

// Takes one snapshot of the state per build. The texts, the trial flag and the busy flag all come
// from that moment, while the handlers read the page afresh when tapped.
ui::WidgetPtr buildWebActionBar(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  WebActionBarTexts bar = webActionBarTexts(page, texts);
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const bool formTrial = formTrialOn(page);

  ui::WidgetPtr primary;
  // The spinner replaces the button altogether, so a running checkout cannot be started a second
  // time from here.
  if (page._webBusy) {
    primary = ui::Center::create({.child = ui::CircularProgressIndicator::create(
                                      {.color = KorvelPalette::white, .strokeWidth = 3, .size = 28})});
  } else {
    std::function<void()> onPressed;
    if (formTrial) {
      onPressed = [weak] {
        std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak);
        if (!mounted) return;
        // The plan is read again at tap time because the selection may have changed or vanished
        // since the build; without one the tap is dropped.
        const std::optional<Pricing> plan = selectedWebPlan(*mounted);
        if (!plan) return;
        // Until _acceptedTrial is set, a trial goes through the ordinary checkout start; after
        // that it goes to the gateway trial with the plan just read.
        if (!mounted->_acceptedTrial) {
          startWebCheckout(mounted).ignore();
        } else {
          startGatewayTrial(mounted, *plan).ignore();
        }
      };
    } else {
      onPressed = [weak] {
        if (std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak)) {
          startWebCheckout(mounted).ignore();
        }
      };
    }
    primary = PrimaryTextButton::create({.key = ui::ValueKey<std::string>::make(kWebPayKey),
                                         .label = texts.tr(bar.primaryLabel),
                                         .onPressed = std::move(onPressed),
                                         .width = std::numeric_limits<double>::infinity()});
  }

  ui::WidgetPtr secondary;
  // Offered only beside an idle trial button. In other cases secondary stays null and the bar gets
  // no second action.
  if (formTrial && !page._webBusy) {
    secondary = ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(kTrialPayNowKey),
         .onPressed =
             [weak] {
               if (std::shared_ptr<SubscriptionPageState> mounted = SubscriptionPageState::mountedPage(weak)) {
                 payNowWithoutTrial(*mounted, "purchase_footer");
               }
             },
         .child = ui::Text::create({.data = texts.tr("purchase_trial_pay_now"),
                                    .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14}})});
  }

  // The text fields are moved out of bar, so nothing after this point may read them.
  return CheckoutActionBar::create({.totals = bar.breakdown,
                                    .summary = std::move(bar.summary),
                                    .amount = std::move(bar.total),
                                    .amountSuffix = std::move(bar.subLabel),
                                    .amountNote = std::move(bar.amountNote),
                                    .primary = std::move(primary),
                                    .secondary = std::move(secondary),
                                    .extra = notices(page, context),
                                    .links = legalLinks(page, context)});
}

}  // namespace korvel::app
