// The full renewal page: the top bar, one scrolling column of sections (at most 560 wide,
// below the bar, fading out over its lower edge) and the checkout bar fixed at the bottom.

#include <limits>
#include <utility>

#include "app/models/service_location_label.h"
#include "app/models/suspended_service.h"
#include "app/pages/service_renewal/view/renewal_view_parts.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/services/locations/service_place.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/components/checkout_scroll_fade.h"
#include "app/widgets/checkout/methods/checkout_method_grid.h"
#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "app/widgets/checkout/promo/promo_breakdown.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/product_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::renewal_view {

namespace ui = toolkit::ui;
using toolkit::l10n::Args;

namespace {

constexpr double kMaxColumnWidth = 560;

// A note of the page: one text in a bordered box.
ui::WidgetPtr pageNote(std::string text, const char* keyName = nullptr) {
  // Without a key name the box gets an empty key, so only notes that pass one can be found by key.
  return ui::Container::create(
      {.key = keyName != nullptr ? key(keyName) : ui::KeyRef(),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.04),
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.12)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
       .child = label(std::move(text), KorvelPalette::white, 14)});
}

// The months of the chosen term: the option's, else the info's term (in years for "year").
int months(const ServiceRenewalState& page) {
  // The chosen option decides; the info's own term is read only when there is none. A result of 0
  // means the length is unknown, and checkoutBar then leaves the term out of its summary.
  if (const RenewalOption* option = page._option()) return option->months();
  if (!page._info) return 0;
  int term = 0;
  for (char c : page._info->term) {
    // Any character that is not a digit makes the whole term unknown: "12" gives 12, "1 month"
    // gives 0. The size check runs before the multiplication, so the value stays below about a
    // million and the later times 12 still fits an int.
    if (c < '0' || c > '9' || term > 100000) return 0;
    term = term * 10 + (c - '0');
  }
  if (page._info->term.empty()) return 0;
  // Only the period "year" is converted, so term "2" gives 24 with it and 2 with any other period.
  return page._info->period == "year" ? term * 12 : term;
}

// Follows the same order as months(), the option before the info, so the price and the length
// shown describe the same term. Without an option the total price is preferred and the plain price
// stands in when no total is given; without info the text is empty.
std::string priceText(const ServiceRenewalState& page) {
  if (const RenewalOption* option = page._option()) return optionPrice(*option);
  if (!page._info) return {};
  return tidyServicePrice(page._info->totalPrice.value_or(page._info->price), "") + " " + page._info->currency;
}

// The first case that applies wins: an applied referral balance, then a valid promo quote, then
// the plain price. With a bonus total of 10 and 4 applied the text is "6.00 USD", and a promo
// quote is not looked at. When payment does not happen here the amount stays empty.
std::string totalText(const ServiceRenewalState& page, const Derived& d) {
  if (!d.payHere) return {};
  if (page._bonusApplied() > 0) return twoDecimals(page._bonusTotal() - page._bonusApplied()) + " USD";
  if (const PromoQuotePtr promo = page._validPromo()) return promoTotal(*promo);
  return priceText(page);
}

// A subscribe offer while subscribe mode holds and no subscription was made.
const SubscribeOffer* shownOffer(const ServiceRenewalState& page) {
  // Both sections() and checkoutBar() ask this, so the column and the bar switch to the
  // subscription together. Null means the one-time flow is shown. The pointer is used only during
  // the current build and is not kept in any callback.
  return page._subscribeMode && !page._subscribed ? page._offer() : nullptr;
}

ui::WidgetPtr heading(const std::string& text) { return label(text, KorvelPalette::white, 16, ui::FontWeight::w700); }

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Serves both flows: `sub` selects the widget key and which state function receives the choice.
// While a flow is busy `chosen` stays empty, so the method cannot change under a payment that is
// being started.
ui::WidgetPtr methodGrid(ServiceRenewalState& page, std::vector<CheckoutMethod> methods, std::string selected, bool sub) {
  std::function<void(const std::string&)> chosen;
  if (!page._busy) {
    // The callback can outlive this build and even the page, so it holds a weak handle and looks
    // the page up again at each tap. If no mounted page comes back, the tap is dropped.
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    chosen = [weak, sub](const std::string& id) {
      const std::shared_ptr<ServiceRenewalState> alive = ServiceRenewalState::mountedPage(weak);
      if (!alive) return;
      if (sub) {
        chooseRenewalSubMethod(*alive, id);
      } else if (id != alive->_method) {
        chooseRenewalMethod(*alive, id);
      }
    };
  }
  return CheckoutMethodGrid::create({.key = key(sub ? "renewal-autorenew-methods" : "renewal-methods"),
                                     .methods = std::move(methods),
                                     .selected = std::move(selected),
                                     .onSelected = std::move(chosen),
                                     .busy = page._busy,
                                     .showSubtitles = false});
}

ui::WidgetPtr vpnCard(ServiceRenewalState& page, const ServiceRenewalInfo& info, const toolkit::l10n::Localizations& texts,
                      const std::string& locale) {
  std::string language = toolkit::l10n::canonicalLanguageCode(texts.locale().language());
  // A locale without a canonical language code falls back to English, so the place lookup below
  // gets a non-empty language.
  if (language.empty()) language = "en";
  // The offer names the place by its location alone; the location catalogue knows the
  // country that lists it, which gives the flag and the country's name in the language.
  const std::string country =
      ServicePlaceCatalog::instance().countryCode(cleanLocationName(info.locationName), "").value_or("");
  const ServicePlace place = ServicePlace::resolve(language, info.locationName, {.country = country});
  std::string detail;
  // Joins only the parts that have text, so an empty one leaves no stray separator: "A", "" and
  // "B" become "A · B".
  const auto add = [&detail](const std::string& part) {
    if (part.empty()) return;
    detail += (detail.empty() ? "" : " · ") + part;
  };
  if (place.detail) add(*place.detail);
  const std::string shared = sharedTariffDisplayLabel(info.label, info.isSharedVpn());
  // A label equal to the location name is left out, because the card already names the place.
  if (!shared.empty() && shared != info.locationName) add(shared);
  add(info.ipv4);

  ui::WidgetList nameColumn{label(place.name, KorvelPalette::white, 16, ui::FontWeight::w700)};
  if (!detail.empty()) {
    nameColumn.push_back(ui::Text::create({.data = detail,
                                           .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 13},
                                           .maxLines = 2,
                                           .overflow = ui::TextOverflow::ellipsis}));
  }
  // The name column takes the width left between the flag and the service number, so a long place
  // name or detail gives way to the number at the end of the row.
  ui::WidgetList children{ui::Row::create(
      {.children = {ServicePlaceFlag::create({.countryCode = place.code, .placeName = place.name, .size = 32}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                       .children = std::move(nameColumn)})}),
                    label("VPN #" + page.props().serviceId, KorvelPalette::dimCaption, 12)}})};
  // Restoring takes precedence over suspended: a service that is both shows the green restoring
  // text, and neither the amber status nor the deletion date below.
  const bool restoring = info.renewalAction == "restoring";
  if (info.status == "suspended" || restoring) {
    children.push_back(gap(10));
    children.push_back(restoring ? label(texts.tr("renewal_restoring"), kActiveGreen, 14, ui::FontWeight::w600)
                                 : label(texts.tr("renewal_suspended"), kSuspendedAmber, 14, ui::FontWeight::w600));
  }
  if (info.status == "suspended" && !restoring) {
    // A restore date that cannot be parsed gives no deletion line, while the suspended status
    // above it still appears.
    if (const std::optional<time::MicroTime> until = parseServiceDate(info.restoreUntil)) {
      children.push_back(gap(6));
      children.push_back(label(texts.tr("suspended_will_be_deleted", {{"date", formatServiceDateTime(*until, locale)}}),
                               kSuspendedAmber, 13, ui::FontWeight::w400, key("renewal-will-be-deleted")));
    }
  }
  if (!info.paidUntil.empty()) {
    children.push_back(gap(8));
    // The date meaning "forever" gets its own text in place of a formatted date. The whole line is
    // absent when no paid-until text came with the info.
    const std::string paid = isForeverDate(parseServiceDate(info.paidUntil))
                                 ? texts.tr("service_forever")
                                 : texts.tr("renewal_paid_until", Args::positional({paidUntilLabel(info.paidUntil, locale, texts)}));
    children.push_back(label(paid, KorvelPalette::caption, 14, ui::FontWeight::w400, key("renewal-paid-until")));
  }
  return checkoutCard(key("renewal-vpn-card"), std::move(children));
}

ui::WidgetList subscribeSection(ServiceRenewalState& page, const SubscribeOffer& offer,
                                const toolkit::l10n::Localizations& texts, const std::string& locale) {
  // The selection is corrected before the grid is built, so the grid marks a method that is really
  // offered. With "a" and "b" offered and "c" selected, "a" becomes the selection. An empty list
  // leaves the selection untouched, as there is nothing to replace it with.
  const std::vector<CheckoutMethod> methods = page._subMethods();
  bool known = false;
  for (const CheckoutMethod& method : methods) known = known || method.id == page._subMethod;
  if (!methods.empty() && !known) page._subMethod = methods.front().id;

  ui::WidgetList out{heading(texts.tr("renewal_autorenew_title")), gap(6),
                     label(texts.tr("renewal_autorenew_keeps") + " " + firstChargeText(page, offer, texts, locale),
                           KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-autorenew-first-charge")),
                     gap(16), heading(texts.tr("renewal_choose_term")), gap(8)};
  // Null when no term is chosen, in which case none of the buttons below is marked. The match is
  // made by pricing id, not by address.
  const RenewalOption* chosen = page._subOption();
  for (const RenewalOption& option : offer.options) {
    // The id is copied for the tap callback, which runs after this build, when `option` may no
    // longer exist.
    const std::string pricingId = option.pricingId;
    out.push_back(ProductButton::create(
        {.key = key("renewal-autorenew-term-" + pricingId),
         .title = planDurationLabel(texts, option.months()),
         .price = optionPrice(option),
         .onPressed = onPage(page, [pricingId](ServiceRenewalState& p) { chooseRenewalSubTerm(p, pricingId); }),
         .selected = chosen != nullptr && chosen->pricingId == pricingId}));
    out.push_back(gap(8));
  }
  out.push_back(gap(8));
  out.push_back(heading(texts.tr("checkout_payment_method")));
  out.push_back(gap(8));
  out.push_back(methodGrid(page, methods, page._subMethod, true));
  out.push_back(gap(8));
  // The handler stays empty while a flow is busy, so the user cannot leave subscribe mode in the
  // middle of it.
  std::function<void()> back;
  if (!page._busy) back = onPage(page, [](ServiceRenewalState& p) { closeRenewalSubscribe(p); });
  out.push_back(ui::Align::create(
      {.alignment = ui::AlignmentDirectional::centerStart,
       .child = ui::TextButton::create({.key = key("renewal-autorenew-back"),
                                        .onPressed = std::move(back),
                                        .child = label(texts.tr("renewal_autorenew_back"), KorvelPalette::caption, 14,
                                                       ui::FontWeight::w600)})}));
  return out;
}

ui::WidgetList oneTimeCheckout(ServiceRenewalState& page, const ServiceRenewalInfo& info, const Derived& d,
                               const toolkit::l10n::Localizations& texts, const std::string& locale) {
  ui::WidgetList out;
  // With options, the shared term buttons are used, heading included. Without them the info
  // describes a single term, so one button is shown as already selected, and its handler does
  // nothing because there is no other term to choose.
  if (!info.options.empty()) {
    out = termButtons(page, info, true, texts, locale);
  } else {
    out.push_back(heading(texts.tr("renewal_choose_term")));
    out.push_back(gap(8));
    out.push_back(ProductButton::create({.key = key("renewal-term-only"),
                                         .title = planDurationLabel(texts, months(page)),
                                         .price = priceText(page),
                                         .onPressed = [] {},
                                         .selected = true}));
  }
  out.push_back(gap(16));
  out.push_back(heading(texts.tr("checkout_payment_method")));
  out.push_back(gap(8));
  out.push_back(referralSwitch(page));
  // No payment method is needed when the balance pays the whole price. buildPage() still keeps
  // `_method` on an offered one, so the grid has a selection once the balance no longer covers
  // everything.
  if (!d.balanceCoversAll) {
    out.push_back(gap(8));
    out.push_back(methodGrid(page, page._methods(), page._method, false));
  }
  // The promo field appears only when there is a pricing id; a renewal without one shows no field.
  if (!page._pricingId().empty()) {
    out.push_back(gap(12));
    out.push_back(promoField(page));
  }
  return out;
}

ui::WidgetList sections(ServiceRenewalState& page, const Derived& d, const toolkit::l10n::Localizations& texts,
                        const std::string& locale) {
  ui::WidgetList out;
  // Puts the gap before each section except the first, so sections that are skipped leave no
  // double spacing: two sections give widget, gap, widget.
  const auto push = [&out](ui::WidgetPtr widget) {
    if (!out.empty()) out.push_back(gap(14));
    out.push_back(std::move(widget));
  };
  // The large spinner is for the first load only. During a reload the info is still there, so the
  // sections stay visible.
  if (page._loading && !page._info) push(ui::Center::create({.child = PrimaryLoading::create({.side = 40})}));
  if (page._info) {
    const ServiceRenewalInfo& info = *page._info;
    const SubscribeOffer* subscribing = shownOffer(page);
    push(vpnCard(page, info, texts, locale));
    if (page._showOffer()) {
      if (const SubscribeOffer* offer = page._offer()) push(autoRenewOffer(page, *offer, texts, locale));
    }
    // The subscribe section and the one-time checkout below exclude each other through
    // `subscribing`. Both disappear while a payment is awaited, so term and method cannot be
    // changed while its result is still open.
    if (subscribing != nullptr && !page._awaitingPayment) {
      push(ui::Column::create({.key = key("renewal-autorenew-section"),
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = subscribeSection(page, *subscribing, texts, locale)}));
    }
    if (d.payHere && subscribing == nullptr && !page._awaitingPayment && !page._renewed && !page._subscribed) {
      push(ui::Column::create({.key = key("renewal-checkout"),
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = oneTimeCheckout(page, info, d, texts, locale)}));
    }
    if (d.action == "apple" || d.action == "google" || d.action == "gateway") {
      push(pageNote(texts.tr("renewal_subscription_hint"), "renewal-subscription-hint"));
    }
    // An empty action is treated like "unavailable", so info without a usable action still tells
    // the user something.
    if (d.action == "unavailable" || d.action.empty()) push(pageNote(texts.tr("renewal_unavailable"), "renewal-unavailable"));
    if (page._renewed) push(pageNote(texts.tr("renewal_confirmed"), "renewal-confirmed"));
    if (page._subscribed) push(pageNote(texts.tr("renewal_autorenew_done"), "renewal-autorenew-done"));
    // While payment is awaited the checkout gives way to the checking note and two ways on: saying
    // the payment was not completed, or reloading.
    if (page._awaitingPayment) {
      push(pageNote(texts.tr("renewal_checking"), "renewal-checking"));
      push(textButton(page, texts.tr("renewal_payment_not_completed"), "renewal-payment-not-completed",
                      [](ServiceRenewalState& p) { startPaymentNotCompleted(p); }));
    }
    if (page._awaitingPayment || d.action == "restoring") {
      push(textButton(page, texts.tr("reload"), "renewal-reload", [](ServiceRenewalState& p) { startLoad(p); }));
    }
  }
  // Notice and error stand outside the info block, so a first load that fails still shows its
  // error and the retry control.
  if (page._notice) push(noticeBanner(*page._notice));
  if (page._error) {
    for (ui::WidgetPtr& part : errorLine(page, *page._error, texts)) push(std::move(part));
  }
  return out;
}

// While busy, the spinner replaces the button altogether, so a second tap cannot start the same
// flow again. The action reaches the page through onPage() and runs only while the page is
// mounted.
ui::WidgetPtr primaryOrLoading(ServiceRenewalState& page, const char* keyName, const std::string& text,
                               std::function<void(ServiceRenewalState&)> action) {
  if (page._busy) return ui::Center::create({.key = key("renewal-busy"), .child = PrimaryLoading::create({.side = 36})});
  return PrimaryTextButton::create(
      {.key = key(keyName), .label = text, .onPressed = onPage(page, std::move(action)), .width = std::numeric_limits<double>::infinity()});
}

ui::WidgetPtr checkoutBar(ServiceRenewalState& page, const Derived& d, const toolkit::l10n::Localizations& texts) {
  const SubscribeOffer* subscribing = shownOffer(page);
  const RenewalOption* subOption = subscribing != nullptr ? page._subOption() : nullptr;
  // The subscription bar needs a chosen term as well as a shown offer. Without a term the code
  // falls through to the general bar below.
  if (subOption != nullptr) {
    std::string summary = planDurationLabel(texts, subOption->months()) + " · " + texts.tr("renewal_autorenew_caption");
    const std::vector<CheckoutMethod> methods = page._subMethods();
    std::string methodKey;
    if (!methods.empty()) {
      methodKey = methodLabelKey(methods, page._subMethod);
      // Falls back to the first offered method, the same choice subscribeSection() makes, so the
      // summary agrees with the method marked in the grid.
      if (methodKey.empty()) methodKey = methods.front().labelKey;
    }
    if (!methodKey.empty()) summary += " · " + texts.tr(methodKey);
    return CheckoutActionBar::create(
        {.key = key("renewal-checkout-bar"),
         .summary = std::move(summary),
         .amount = optionPrice(*subOption),
         .primary = primaryOrLoading(page, "renewal-autorenew-pay", texts.tr("renewal_autorenew_cta"),
                                     [](ServiceRenewalState& p) { startSubscribe(p); })});
  }
  std::string summary;
  const auto add = [&summary](const std::string& part) { summary += (summary.empty() ? "" : " · ") + part; };
  // Term and method are added only when payment happens here. For the other checkout actions both
  // the summary and the amount stay empty, and the bar mainly carries the button.
  const int term = months(page);
  if (d.payHere && term > 0) add(planDurationLabel(texts, term));
  // When the balance covers everything the summary names the balance instead of a method, matching
  // the method grid that oneTimeCheckout() leaves out.
  if (d.payHere && d.balanceCoversAll) {
    add(texts.tr("bonus_use"));
  } else if (d.payHere) {
    const std::string methodKey = methodLabelKey(page._methods(), page._method);
    if (!methodKey.empty()) add(texts.tr(methodKey));
  }
  std::optional<std::vector<CheckoutTotalRow>> rows;
  // The promo breakdown is prepared only when no referral balance is applied. totalText() ignores
  // the promo in the other case, so the rows and the amount do not contradict each other.
  if (d.payHere && page._bonusApplied() == 0) {
    const PromoQuotePtr promo = page._validPromo();
    rows = promoBreakdownRows(texts, promo.get());
  }
  return CheckoutActionBar::create(
      {.key = key("renewal-checkout-bar"),
       .totals = std::move(rows),
       .summary = std::move(summary),
       .amount = totalText(page, d),
       .primary = primaryOrLoading(page, "renewal-pay", texts.tr(mainButtonKey(page, d)),
                                   [](ServiceRenewalState& p) { startAct(p); })});
}

}  // namespace

ui::WidgetPtr buildPage(ServiceRenewalState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string locale = serviceDateLocale(context);
  const Derived d = derive(page);
  if (d.payHere) {
    const std::vector<CheckoutMethod> methods = page._methods();
    // An id without a label key counts as not offered and is replaced by the first method. This
    // happens before the sections and the bar are built, so both show the same method. It is a
    // plain write to the state, since this very build already draws the new value.
    if (!methods.empty() && methodLabelKey(methods, page._method).empty()) page._method = methods.front().id;
  }

  // The app bar lies over the column, so the top padding keeps the first section clear of it. The
  // 56 at the bottom lets the last section scroll out from under the fade.
  ui::WidgetPtr scroll = ui::SingleChildScrollView::create(
      {.key = key("renewal-scroll"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, appBarInset(context, 8), 16, 56)),
       .child = ui::Center::create(
           {.child = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints{.maxWidth = kMaxColumnWidth},
                 .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = sections(page, d, texts, locale)})})})});
  // The scroll area takes the height the checkout bar leaves, which keeps that bar at the bottom
  // edge; without a bar it fills the page. The fade is pinned inside this area, so it ends where
  // the bar begins.
  ui::WidgetList column{ui::Expanded::create(
      {.child = ui::Stack::create(
           {.children = {scroll, ui::Positioned::create({.left = 0, .right = 0, .bottom = 0,
                                                         .child = CheckoutScrollFade::create({})})}})})};
  // Once a renewal or subscription has succeeded, or while a payment is awaited, there is no bar
  // and so no button to pay a second time.
  const bool barShown = page._info && d.checkoutAction && !page._awaitingPayment && !page._renewed && !page._subscribed;
  // Built after the sections on purpose: subscribeSection() may have corrected the subscription
  // method that the bar's summary reads.
  if (barShown) column.push_back(checkoutBar(page, d, texts));

  // The navigator is found from the page's context at tap time, and a tap after the page is
  // unmounted does nothing.
  const std::function<void()> back = onPage(page, [](ServiceRenewalState& p) { ui::Navigator::of(p.context()).pop(); });
  ui::WidgetPtr bar = KorvelAppBar::create(
      {.leading = PrimaryIconButton::create({.key = key("renewal-back"), .icon = ui::Icons::arrowBack, .onPressed = back}),
       .title = AppBarTitleText::create({.text = texts.tr("renewal_page_title")})});
  return PrimaryBackground::create(
      {.key = key("renewal-page"),
       .type = BgType::simple,
       .child = ui::Stack::create(
           {.children = {ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                             .children = std::move(column)}),
                         ui::Positioned::create({.left = 0, .top = 0, .right = 0, .child = std::move(bar)})}})});
}

}  // namespace korvel::app::renewal_view
