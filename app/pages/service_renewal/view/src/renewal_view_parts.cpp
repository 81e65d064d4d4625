/*
 * Turns the state of the renewal page into the texts, buttons and cards of its view. The builders
 * read the page and the loaded offer afresh on each call and keep nothing of their own, so what
 * they show is as new as the state they are given. Control comes back through callbacks: a press
 * looks the page up through a weak pointer and, if it is still mounted, changes the state or
 * starts one of the page's tasks. A builder called later then reads the result.
 */
#include "app/pages/service_renewal/view/renewal_view_parts.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/models/suspended_service.h"
#include "app/pages/service_renewal/checkout/renewal_act.h"
#include "app/pages/service_renewal/checkout/renewal_promo.h"
#include "app/pages/service_renewal/checkout/renewal_subscribe.h"
#include "app/pages/service_renewal/load/renewal_load.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "app/widgets/checkout/referral/referral_bonus_payment.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/product_button.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::renewal_view {

namespace ui = toolkit::ui;
using toolkit::l10n::Args;

// Keys carry plain strings, so a test finds an element by spelling the same string, as in
// "renewal-error"; renaming one here breaks such lookups.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr label(std::string text, ui::Color color, double size, ui::FontWeight weight, ui::KeyRef k) {
  return ui::Text::create({.key = std::move(k), .data = std::move(text), .style = partText(color, size, weight)});
}

// The action is empty until an offer is loaded, which leaves payHere and checkoutAction false.
// With "gateway" checkoutAction is true but payHere false, since payHere needs both "pay" and an
// allowed gateway.
Derived derive(const ServiceRenewalState& page) {
  Derived d;
  d.action = page._info ? page._effectiveAction() : std::string();
  d.payHere = d.action == "pay" && page._gatewayAllowed;
  d.checkoutAction = d.action == "pay" || d.action == "gateway" || d.action == "apple" || d.action == "google";
  // The test for more than zero matters when there is no amount yet: 0 applied of 0 would
  // otherwise count as paid in full, and mainButtonKey would offer the bonus confirmation.
  d.balanceCoversAll = page._bonusApplied() > 0 && page._bonusApplied() == page._bonusTotal();
  return d;
}

// The first method with that id wins. An id that is not in the list gives an empty string, which
// the caller has to handle before looking up a text.
std::string methodLabelKey(const std::vector<CheckoutMethod>& methods, const std::string& id) {
  for (const CheckoutMethod& method : methods) {
    if (method.id == id) return method.labelKey;
  }
  return {};
}

// Rounds to two places, so 4.999 and 5 both become "5.00". snprintf never writes past the buffer;
// a text longer than 63 characters is cut.
std::string twoDecimals(double amount) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", amount);
  return buffer;
}

std::string optionPrice(const RenewalOption& option) { return tidyServicePrice(option.price, "") + " " + option.currency; }

// The checkout figures of the quote win when it has them, otherwise its own total and currency are
// used. Totals are whole hundredths: 499 in USD gives "4.99 USD".
std::string promoTotal(const PromoQuote& quote) {
  const std::int64_t minor = quote.checkoutTotal().value_or(quote.total());
  return twoDecimals(static_cast<double>(minor) / 100.0) + " " + quote.checkoutCurrency().value_or(quote.currency());
}

// Wraps a change of the page for use as a press callback. Only a weak pointer is captured, so a
// callback held by a widget does not keep the page alive, and a press after the page has gone does
// nothing. `change` must not be empty, because it is called without a check. The result is never
// empty, so a builder that wants no callback has to skip this call, as autoRenewOffer does while
// busy.
std::function<void()> onPage(const ServiceRenewalState& page, std::function<void(ServiceRenewalState&)> change) {
  // On a const page weak_from_this gives a pointer to const, which could not be handed to
  // `change`, hence the cast. The page must already be owned by a shared_ptr, or the weak pointer
  // is empty and each press is ignored.
  const std::weak_ptr<ui::StateBase> weak = const_cast<ServiceRenewalState&>(page).weak_from_this();
  return [weak, change = std::move(change)] {
    if (const std::shared_ptr<ServiceRenewalState> alive = ServiceRenewalState::mountedPage(weak)) change(*alive);
  };
}

// Starts the coroutine from a plain callback, which cannot await it: the task object is dropped on
// return and its outcome is not seen here. The coroutine is given page.self() in place of the
// reference. The four starters below work the same way.
void startLoad(ServiceRenewalState& page) {
  toolkit::async::Task<void> loading = _load(page.self());
  (void)loading;
}
void startPaymentNotCompleted(ServiceRenewalState& page) {
  toolkit::async::Task<void> checking = paymentNotCompleted(page.self());
  (void)checking;
}
void startAct(ServiceRenewalState& page) {
  toolkit::async::Task<void> acting = _act(page.self());
  (void)acting;
}
void startSubscribe(ServiceRenewalState& page) {
  toolkit::async::Task<void> subscribing = _subscribe(page.self());
  (void)subscribing;
}
void startOpenSubscribe(ServiceRenewalState& page) {
  toolkit::async::Task<void> opening = _openSubscribe(page.self());
  (void)opening;
}

std::string firstChargeText(const ServiceRenewalState&, const SubscribeOffer& offer,
                            const toolkit::l10n::Localizations& texts, const std::string& locale) {
  // The offer is compared with the clock at the moment of building, so the same offer can go from
  // the dated text to the "now" text between two builds.
  if (offer.startsLater(promoWallNow())) {
    return texts.tr("renewal_autorenew_first_later", {{"date", paidUntilLabel(offer.firstChargeAt, locale, texts)}});
  }
  return texts.tr("renewal_autorenew_first_now");
}

ui::WidgetPtr autoRenewOffer(ServiceRenewalState& page, const SubscribeOffer& offer,
                             const toolkit::l10n::Localizations& texts, const std::string& locale) {
  const RenewalOption* option = page._subOption();
  ui::WidgetList children{
      ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::autorenew, .size = 20, .color = kActiveGreen}),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Expanded::create({.child = label(texts.tr("renewal_autorenew_title"),
                                                                         KorvelPalette::white, 16,
                                                                         ui::FontWeight::w700)})}}),
      ui::SizedBox::create({.height = 8})};
  // Without a subscription option there is no price or period to name, so that line is left out
  // while the first-charge line and the button stay. An option of 4.99 USD for 3 months reads
  // "4.99 USD every 3 months" in English.
  if (option != nullptr) {
    children.push_back(label(texts.tr("renewal_autorenew_body_period", {{"price", optionPrice(*option)},
                                                                        {"period", recurrenceLabel(texts, option->months())}}),
                             KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-autorenew-body")));
    children.push_back(ui::SizedBox::create({.height = 6}));
  }
  children.push_back(label(firstChargeText(page, offer, texts, locale), KorvelPalette::caption, 13, ui::FontWeight::w400,
                           key("renewal-autorenew-first-charge")));
  children.push_back(ui::SizedBox::create({.height = 12}));
  std::function<void()> open;
  // While the page is busy the callback stays empty, so a press cannot open the subscribe section
  // in the middle of another action.
  if (!page._busy) open = onPage(page, [](ServiceRenewalState& p) { startOpenSubscribe(p); });
  children.push_back(checkoutCardButton(key("renewal-autorenew-open"), texts.tr("renewal_autorenew_open"),
                                        std::move(open), CardButtonLook::outlined));
  return checkoutCard(key("renewal-autorenew-offer"), std::move(children));
}

ui::WidgetList termButtons(ServiceRenewalState& page, const ServiceRenewalInfo& info, bool heading,
                           const toolkit::l10n::Localizations& texts, const std::string& locale) {
  ui::WidgetList out;
  if (heading) {
    out.push_back(label(texts.tr("renewal_choose_term"), KorvelPalette::white, 16, ui::FontWeight::w700));
    out.push_back(ui::SizedBox::create({.height = 8}));
  }
  // May be null: then no button is marked as selected and the paid-until line is left out.
  const RenewalOption* chosen = page._option();
  for (const RenewalOption& option : info.options) {
    // Copied by value into the callback: a reload may replace the options before the press, and a
    // reference into the list would then dangle. The id also decides which button looks selected,
    // so it has to be unique within the list.
    const std::string pricingId = option.pricingId;
    out.push_back(ProductButton::create(
        {.key = key("renewal-term-" + pricingId),
         .title = planDurationLabel(texts, option.months()),
         .price = optionPrice(option),
         .onPressed = onPage(page, [pricingId](ServiceRenewalState& p) { chooseRenewalTerm(p, pricingId); }),
         .selected = chosen != nullptr && chosen->pricingId == pricingId}));
    out.push_back(ui::SizedBox::create({.height = 8}));
  }
  if (chosen != nullptr && !chosen->paidUntil.empty()) {
    out.push_back(label(texts.tr("renewal_new_paid_until", Args::positional({paidUntilLabel(chosen->paidUntil, locale, texts)})),
                        kActiveGreen, 13, ui::FontWeight::w400, key("renewal-new-paid-until")));
  }
  return out;
}

ui::WidgetPtr referralSwitch(ServiceRenewalState& page) {
  // The balance is offered only for a payable offer in USD with a term chosen; otherwise the
  // switch is built with a balance of 0, whatever the page holds. The test of _info must stay
  // first, as the next two read through it.
  const bool offered = page._info && page._info->canPay && page._info->currency == "USD" && !page._pricingId().empty();
  std::function<void(bool)> changed;
  // This callback takes the switch's new value, which onPage has no place for, so the weak lookup
  // is written out here. While busy it stays empty.
  if (!page._busy) {
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    changed = [weak](bool use) {
      if (const std::shared_ptr<ServiceRenewalState> alive = ServiceRenewalState::mountedPage(weak)) {
        setRenewalUseBalance(*alive, use);
      }
    };
  }
  return ReferralBonusPayment::create({.key = key("renewal-referral-balance"),
                                       .balance = offered ? page._referralBalance : 0,
                                       .total = page._bonusTotal(),
                                       .useBalance = page._useBalance,
                                       .disabled = page._busy,
                                       .onChanged = std::move(changed)});
}

ui::WidgetPtr promoField(ServiceRenewalState& page) {
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // Shared by the callbacks below. Each one calls it at the moment it runs, since the page may
  // close while a quote is on its way.
  const auto alive = [weak] { return ServiceRenewalState::mountedPage(weak); };
  return PromoCodeField::create(
      {.key = key("renewal-promo"),
       .code = page._promoCode,
       .cartKey = page._promoCartKey(),
       .automaticCode = "",
       .quote = page._validPromo(),
       .onCodeChanged = [alive](const std::string& code) {
         if (const std::shared_ptr<ServiceRenewalState> p = alive()) editRenewalPromoCode(*p, code);
       },
       .onQuote = [alive](PromoQuotePtr quote) {
         if (const std::shared_ptr<ServiceRenewalState> p = alive()) takeRenewalPromoQuote(*p, std::move(quote));
       },
       .quoteRequest = [alive](const std::string& code) -> toolkit::async::Future<DataOrFailure<PromoQuote>> {
         if (const std::shared_ptr<ServiceRenewalState> p = alive()) return renewalPromoQuote(p, code);
         // The caller needs a future even when the page has gone, so it gets one that is already
         // complete and carries a failure.
         return toolkit::async::makeReadyFuture(DataOrFailure<PromoQuote>::failure("account_superseded"));
       },
       .locked = page._busy,
       .isCurrent = [alive] {
         const std::shared_ptr<ServiceRenewalState> p = alive();
         // A page that has gone counts as not current; the null test must come before the call.
         return p && p->_consumerCurrent();
       },
       .autoApply = page._promoFromLink(),
       .onApplied = [alive](const PromoApplyEvent& event) {
         if (const std::shared_ptr<ServiceRenewalState> p = alive()) _onPromoApplied(*p, event);
       },
       .hostQuotedCode = page._appliedPromoCode,
       .promoKind = page._promoKind,
       .onDropped = [alive] {
         if (const std::shared_ptr<ServiceRenewalState> p = alive()) _onPromoDropped(*p);
       }});
}

ui::WidgetPtr noticeBanner(const std::string& notice) {
  // Fill, border and text use one teal at different opacities, so a change of kNoticeTeal shifts
  // all three together.
  return ui::Container::create(
      {.key = key("renewal-options-refreshed-banner"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(12)),
       .decoration = ui::BoxDecoration{.color = kNoticeTeal.withOpacity(0.14),
                                       .border = ui::Border::all({.color = kNoticeTeal.withOpacity(0.6)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = label(notice, kNoticeTeal, 14)});
}

// Unlike the auto-renew button this one gets its callback without a look at _busy, so it can be
// pressed while the page is busy.
ui::WidgetPtr textButton(ServiceRenewalState& page, const std::string& text, const char* keyName,
                         std::function<void(ServiceRenewalState&)> action) {
  return ui::TextButton::create({.key = key(keyName),
                                 .onPressed = onPage(page, std::move(action)),
                                 .child = label(text, KorvelPalette::caption, 14, ui::FontWeight::w600)});
}

// The line is built even for an empty error, so the caller decides whether there is one to show.
// centerStart follows the reading direction: the retry button stands at the left in English and at
// the right in Arabic.
ui::WidgetList errorLine(ServiceRenewalState& page, const std::string& error, const toolkit::l10n::Localizations& texts) {
  return {label(error, kWarningOrange, 14, ui::FontWeight::w400, key("renewal-error")),
          ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                             .child = textButton(page, texts.tr("retry"), "renewal-retry",
                                                 [](ServiceRenewalState& p) { startLoad(p); })})};
}

// The order decides: a balance that covers everything wins over the action, so "pay" with 499
// applied of 499 gives "bonus_confirm". Any action other than "pay", the empty one included, ends
// in "renewal_manage". `derived` has to come from the same state of the page, as the gateway flag
// is read from the page again.
std::string mainButtonKey(const ServiceRenewalState& page, const Derived& derived) {
  if (derived.balanceCoversAll) return "bonus_confirm";
  if (derived.action == "pay") return page._gatewayAllowed ? "renewal_pay" : "zel_renew_new_vpn_confirm";
  return "renewal_manage";
}

}  // namespace korvel::app::renewal_view
