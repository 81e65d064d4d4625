// The renewal sheet: the column inside the notification sheet's panel, with the main button
// inside the column and no checkout bar.

#include <chrono>
#include <limits>
#include <utility>

#include "app/pages/announcements/sheet/notification_sheet.h"
#include "app/pages/service_renewal/view/renewal_view_parts.h"
#include "app/services/checkout/slots/checkout_labels.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/time/local_time.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/dropdown_button.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app::renewal_view {

namespace ui = toolkit::ui;
using toolkit::l10n::Args;

namespace {

// The sheet's payment methods: fixed labels, only the last one translated.
struct SheetMethod {
  // Null marks an entry whose text comes from the translations; methodDropdown then looks up
  // "checkout_method_crypto" instead of showing a fixed label.
  const char* label;
  // Compared with the page's _method to find the selected row, and handed to chooseRenewalMethod
  // when another row is picked.
  const char* id;
};
// The position in this array is the dropdown's index: methodDropdown builds its items in this
// order and its callback reads the id back by the same index. Reordering is fine, but leaving an
// entry out of the items would shift each later choice onto the wrong id.
constexpr SheetMethod kSheetMethods[] = {
    {"Visa / Mastercard", "stripe_card"},
    {"\xD0\xA1\xD0\x91\xD0\x9F", "payssion_sbp_ru"},
    {"\xD0\x9C\xD0\x98\xD0\xA0 / Visa / Mastercard (RUB)", "payssion_bankcard_ru"},
    {"\xD0\xA1\xD0\xB1\xD0\xB5\xD1\x80Pay", "payssion_sberpay_ru"},
    {"\xD0\xA2-\xD0\x91\xD0\xB0\xD0\xBD\xD0\xBA", "payssion_tbank_ru"},
    {"\xD0\xAEMoney", "payssion_yoomoney_ru"},
    {"PayPal", "paypal"},
    {nullptr, "cryptomus"},
};

// The offset is asked for the given instant, not for the present, so a date on the other side of a
// clock change is shown with the offset that applies to it.
std::chrono::minutes offsetAt(time::MicroTime at) {
  const auto wall = time::WallTime(std::chrono::duration_cast<time::WallTime::duration>(at.time_since_epoch()));
  return std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(wall));
}

// The sheet's date with time: the locale's "yMMMd", a blank and "Hm" on the device's clock
// (the year word stays); a text that does not read as a date is shown as it came.
std::string sheetDate(const std::string& text, const std::string& locale) {
  const std::optional<time::MicroTime> at = parseServiceDate(text);
  if (!at) return text;
  // Both parts share one offset, so the day and the hour cannot disagree near midnight.
  const std::chrono::minutes offset = offsetAt(*at);
  return toolkit::l10n::formatDateSkeleton(*at, locale, "yMMMd", offset) + " " +
         toolkit::l10n::formatDateSkeleton(*at, locale, "Hm", offset);
}

// The order of the tests is the priority: a running restore wins over a finished renewal, and both
// win over a suspended status. _info may still be null here, in which case the last two results
// are "renewal_confirmed" or the general "renewal_details".
std::string statusKey(const ServiceRenewalState& page, const Derived& d) {
  if (d.action == "restoring") return "renewal_restoring";
  if (page._renewed) return "renewal_confirmed";
  if (page._info && page._info->status == "suspended") return "renewal_suspended";
  return "renewal_details";
}

// Needs page._info to be set, as it is dereferenced unchecked; buildSheet calls this inside its
// _info test. The amount comes from a valid promo first, then the chosen option, then the service
// itself, while term and period ignore the promo. An option with price "10", currency "USD", term
// 3 and period "month" gives "10 USD / 3 " followed by the text for "renewal_period_month".
std::string priceLine(const ServiceRenewalState& page, const toolkit::l10n::Localizations& texts) {
  const ServiceRenewalInfo& info = *page._info;
  const RenewalOption* option = page._option();
  const std::string term = option != nullptr ? std::to_string(option->term) : info.term;
  const std::string period = option != nullptr ? option->period : info.period;
  std::string amount;
  if (const PromoQuotePtr promo = page._validPromo()) {
    amount = promoTotal(*promo);
  } else if (option != nullptr) {
    amount = option->price + " " + option->currency;
  } else {
    // Without a chosen option the total is preferred, and the plain price stands in when no total
    // is present.
    amount = info.totalPrice.value_or(info.price) + " " + info.currency;
  }
  return amount + " / " + term + " " + texts.tr("renewal_period_" + period);
}

ui::WidgetPtr methodDropdown(ServiceRenewalState& page, const toolkit::l10n::Localizations& texts) {
  std::vector<ui::DropdownMenuItem> items;
  // Stays empty when the page's method is not in the list, so the dropdown is built with no row
  // selected.
  std::optional<int> selected;
  for (const SheetMethod& method : kSheetMethods) {
    if (method.id == page._method) selected = static_cast<int>(items.size());
    items.push_back({.label = method.label != nullptr ? method.label : texts.tr("checkout_method_crypto")});
  }
  // Left empty while the page is busy, so the method cannot be changed from here during a running
  // action.
  std::function<void(int)> changed;
  if (!page._busy) {
    // The callback can outlive the page, so it holds only a weak reference and does nothing once
    // mountedPage finds no live page.
    const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
    changed = [weak](int index) {
      const std::shared_ptr<ServiceRenewalState> alive = ServiceRenewalState::mountedPage(weak);
      if (!alive || index < 0 || index >= static_cast<int>(std::size(kSheetMethods))) return;
      const std::string id = kSheetMethods[index].id;
      // Picking the method already in use is ignored, so chooseRenewalMethod runs only on a real
      // change.
      if (id != alive->_method) chooseRenewalMethod(*alive, id);
    };
  }
  return ui::DropdownButton::create(
      {.key = key("renewal-method-dropdown"), .items = std::move(items), .selectedIndex = selected, .onChanged = std::move(changed)});
}

ui::WidgetPtr sheetCard(const ServiceRenewalState& page, const ServiceRenewalInfo& info, const Derived& d,
                        const toolkit::l10n::Localizations& texts, const std::string& locale) {
  const ServiceRenewalPageProps& props = page.props();
  const std::string shared = sharedTariffDisplayLabel(info.label, info.isSharedVpn());
  const std::string name = shared.empty() ? info.locationName : shared;
  std::string detail;
  const auto add = [&detail](const std::string& part) {
    if (!part.empty()) detail += (detail.empty() ? "" : " · ") + part;
  };
  if (info.locationName != shared) add(info.locationName);
  add(info.ipv4);
  // With a date given, buildSheet's top row shows that date in place of the service number, so the
  // number moves into the card.
  if (props.at) add("VPN #" + props.serviceId);
  ui::WidgetList children{label(name, KorvelPalette::white, 16, ui::FontWeight::w700)};
  if (!detail.empty()) children.push_back(label(detail, KorvelPalette::muted, 13));
  // Without a title of its own the sheet uses the status text as its heading; the card repeats the
  // status only when a given title has taken that place.
  if (props.title) {
    children.push_back(ui::SizedBox::create({.height = 6}));
    children.push_back(label(texts.tr(statusKey(page, d)), KorvelPalette::white, 14, ui::FontWeight::w600));
  }
  if (!info.paidUntil.empty()) {
    children.push_back(ui::SizedBox::create({.height = 6}));
    children.push_back(label(texts.tr("renewal_paid_until", Args::positional({sheetDate(info.paidUntil, locale)})),
                             KorvelPalette::caption, 13, ui::FontWeight::w400, key("renewal-paid-until")));
  }
  // A restore date alone is not enough: the row also needs the suspended status, so a date left on
  // an active service stays hidden.
  if (!info.restoreUntil.empty() && info.status == "suspended") {
    children.push_back(label(texts.tr("renewal_restore_until", Args::positional({sheetDate(info.restoreUntil, locale)})),
                             kSuspendedAmber, 13, ui::FontWeight::w400, key("renewal-restore-until")));
  }
  return ui::Container::create(
      {.key = key("renewal-sheet-card"),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.05),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(children)})});
}

// While busy, a spinner replaces the label and the press handler stays empty, so a second press
// cannot call startAct again.
ui::WidgetPtr mainButton(ServiceRenewalState& page, const Derived& d, const toolkit::l10n::Localizations& texts) {
  ui::WidgetPtr child = page._busy ? ui::SizedBox::create({.width = 18,
                                                           .height = 18,
                                                           .child = ui::CircularProgressIndicator::create({.strokeWidth = 2})})
                                   : label(texts.tr(mainButtonKey(page, d)), KorvelPalette::white, 15, ui::FontWeight::w700);
  std::function<void()> act;
  if (!page._busy) act = onPage(page, [](ServiceRenewalState& p) { startAct(p); });
  return ui::SizedBox::create(
      {.width = std::numeric_limits<double>::infinity(),
       .height = 48,
       .child = ui::ElevatedButton::create({.key = key("renewal-pay"),
                                            .onPressed = std::move(act),
                                            .style = {.backgroundColor = KorvelPalette::accent},
                                            .child = std::move(child)})});
}

}  // namespace

// Collects the rows from top to bottom, with one Derived value shared by all the conditions so
// that they agree within a build. Rows that need service data sit inside the _info test; heading,
// progress, reload, notice and error also work without it.
ui::WidgetPtr buildSheet(ServiceRenewalState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Used for the top row's date only, with "en" when the locale's name is empty; the service dates
  // in the card and the rows below use serviceDateLocale.
  const std::string appLocale = texts.locale().toString().empty() ? std::string("en") : texts.locale().toString();
  const std::string locale = serviceDateLocale(context);
  const ServiceRenewalPageProps& props = page.props();
  const Derived d = derive(page);
  ui::WidgetList out;
  // The gap goes in before each widget except the first, so a skipped row leaves no double space:
  // three rows make five entries.
  const auto push = [&out](ui::WidgetPtr widget) {
    if (!out.empty()) out.push_back(ui::SizedBox::create({.height = 12}));
    out.push_back(std::move(widget));
  };

  std::string small = "VPN #" + props.serviceId;
  if (props.at) {
    const time::MicroTime at = time::toMicroTime(*props.at);
    small = toolkit::l10n::formatDateSkeleton(at, appLocale, "yMMMMd", offsetAt(at));
  }
  push(ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::schedule, .size = 18, .color = KorvelPalette::caption}),
                                     ui::SizedBox::create({.width = 8}),
                                     ui::Expanded::create({.child = label(small, KorvelPalette::caption, 13,
                                                                          ui::FontWeight::w400, key("renewal-sheet-when"))})}}));
  push(label(props.title ? *props.title : texts.tr(statusKey(page, d)), KorvelPalette::white, 20, ui::FontWeight::w700,
             key("renewal-sheet-title")));
  if (props.body && !props.body->empty()) push(label(*props.body, KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-sheet-body")));
  // Tested apart from _info, so a reload can show the bar above a card that is already filled.
  if (page._loading) push(ui::LinearProgressIndicator::create({.key = key("renewal-sheet-progress")}));
  if (page._info) {
    const ServiceRenewalInfo& info = *page._info;
    push(sheetCard(page, info, d, texts, locale));
    if (page._showOffer()) {
      if (const SubscribeOffer* offer = page._offer()) push(autoRenewOffer(page, *offer, texts, locale));
    }
    // A single option leaves nothing to choose, so the term buttons start at two; the price line
    // below still names the term.
    if (d.payHere && info.options.size() >= 2) {
      push(ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = termButtons(page, info, false, texts, locale)}));
    }
    // Unlike the inputs that follow, the price stays visible while a payment is awaited and after
    // the renewal.
    if (d.payHere) push(label(priceLine(page, texts), KorvelPalette::white, 16, ui::FontWeight::w600, key("renewal-sheet-price")));
    if (d.payHere && !page._awaitingPayment && !page._renewed) {
      push(referralSwitch(page));
      // A balance that covers everything needs no payment method, so the dropdown is left out.
      if (!d.balanceCoversAll) push(methodDropdown(page, texts));
    }
    if (d.payHere && !page._pricingId().empty() && !page._awaitingPayment && !page._renewed) push(promoField(page));
    if (d.action == "apple" || d.action == "google" || d.action == "gateway") {
      push(label(texts.tr("renewal_subscription_hint"), KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-subscription-hint")));
    }
    // An empty action is treated like "unavailable", so the sheet explains itself instead of just
    // lacking a button.
    if (d.action == "unavailable" || d.action.empty()) {
      push(label(texts.tr("renewal_unavailable"), KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-unavailable")));
    }
    if (page._awaitingPayment) {
      push(label(texts.tr("renewal_checking"), KorvelPalette::muted, 14, ui::FontWeight::w400, key("renewal-checking")));
      push(textButton(page, texts.tr("renewal_payment_not_completed"), "renewal-payment-not-completed",
                      [](ServiceRenewalState& p) { startPaymentNotCompleted(p); }));
    }
    // The same _awaitingPayment flag that shows the checking text hides this button, so a new
    // payment cannot be started beside one still being checked.
    if (d.checkoutAction && !page._awaitingPayment && !page._renewed) push(mainButton(page, d, texts));
  }
  // Placed outside the _info test so that reloading is still offered when a payment is awaited but
  // no service data is held.
  if (page._awaitingPayment || d.action == "restoring") {
    push(textButton(page, texts.tr("reload"), "renewal-reload", [](ServiceRenewalState& p) { startLoad(p); }));
  }
  if (page._notice) push(noticeBanner(*page._notice));
  if (page._error) {
    // errorLine can return several widgets; each goes through push and so gets its own gap.
    for (ui::WidgetPtr& part : errorLine(page, *page._error, texts)) push(std::move(part));
  }
  return NotificationSheet::create(
      {.key = key("renewal-sheet"),
       .child = ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 4, 20, 20)),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = std::move(out)})})});
}

}  // namespace korvel::app::renewal_view
