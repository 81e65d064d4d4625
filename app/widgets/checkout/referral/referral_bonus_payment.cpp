/*
 * Builds the card from its props alone and keeps no state. A tap on the check box only reports the
 * wanted value through onChanged; the tick, the border and the split change once the owner
 * rebuilds the card with a new useBalance. The amount taken comes from referralBonusAmount, and
 * both remaining figures and the closing hint are derived from that one number, so the rows agree
 * with each other.
 */
#include "app/widgets/checkout/referral/referral_bonus_payment.h"

#include <cmath>
#include <string>
#include <utility>

#include "app/services/checkout/referral/referral_money.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Rounds to the nearest cent, because subtracting doubles leaves residue: 0.3 - 0.1 gives
// 0.19999999999999998, which becomes 0.2 here. The hint's test against 0 relies on this, since a
// tiny positive rest would otherwise count as cash still due.
double wholeCents(double amount) { return std::round(amount * 100.0) / 100.0; }

// The expanded label takes the free width and pushes the amount to the far edge. The key sits on
// the amount's Text and not on the row, so a lookup by key reads the formatted amount directly.
ui::WidgetPtr splitRow(const char* key, std::string label, std::string amount, bool strong) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 3}),
       .child = ui::Row::create(
           {.children = {ui::Expanded::create({.child = ui::Text::create({.data = std::move(label),
                                                                          .style = partText(KorvelPalette::muted, 13)})}),
                         ui::Text::create({.key = ui::ValueKey<std::string>::make(key),
                                           .data = std::move(amount),
                                           .style = partText(KorvelPalette::white, 14, strong ? ui::FontWeight::w700 : ui::FontWeight::w500),
                                           // An amount reads left to right in every language.
                                           .textDirection = ui::TextDirection::ltr})}})});
}

}  // namespace

ui::WidgetPtr ReferralBonusPayment::build(ui::BuildContext& context) const {
  // Written as negated comparisons so that NaN, which fails every comparison, also ends here. The
  // empty box carries neither props.key nor kKey.
  if (!(props.balance > 0) || !(props.total > 0)) return ui::SizedBox::create({});
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool used = props.useBalance;
  // Stays an empty function when the card is disabled or has no callback, and the check box then
  // has nothing to call. Otherwise the lambda holds its own copy of onChanged and doesn't refer
  // back to this widget.
  std::function<void(bool)> changed;
  if (!props.disabled && props.onChanged) {
    changed = [onChanged = props.onChanged](bool value) { onChanged(value); };
  }

  ui::WidgetList rows{ui::Row::create(
      {.children = {ui::Checkbox::create({.key = ui::ValueKey<std::string>::make(kCheckKey),
                                          .value = used,
                                          .onChanged = changed,
                                          .activeColor = KorvelPalette::accent}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                               .children = {ui::Text::create({.data = texts.tr("bonus_use"),
                                                                              .style = partText(KorvelPalette::white, 15, ui::FontWeight::w600)}),
                                                            ui::SizedBox::create({.height = 2}),
                                                            ui::Text::create({.data = texts.tr("bonus_available",
                                                                                               {{"amount", _money(props.balance)}}),
                                                                              .style = partText(KorvelPalette::caption, 13)})}})})}})};
  if (used) {
    // The amount taken isn't simply the smaller of the two: a balance of 4.50 against a total of
    // 5.00 takes 4.00, leaving 1.00 in cash and 0.50 on the balance. Take it from this call and
    // don't work it out again here.
    const double fromBalance = referralBonusAmount(true, props.balance, props.total);
    const double cash = wholeCents(props.total - fromBalance);
    const double after = wholeCents(props.balance - fromBalance);
    rows.push_back(ui::SizedBox::create({.height = 10}));
    rows.push_back(splitRow(kFromBalanceKey, texts.tr("bonus_from_balance"), _money(-fromBalance), false));
    rows.push_back(splitRow(kCashKey, texts.tr("bonus_cash"), _money(cash), true));
    rows.push_back(splitRow(kAfterKey, texts.tr("bonus_after"), _money(after), false));
    rows.push_back(ui::SizedBox::create({.height = 6}));
    // Uses the rounded cash, so the hint matches the amount shown: 7.50 paid from a balance of
    // 10.00 leaves 0 and picks the full hint.
    rows.push_back(ui::Text::create({.data = texts.tr(cash <= 0 ? "bonus_full_hint" : "bonus_partial_hint"),
                                     .style = partText(KorvelPalette::muted, 12)}));
  }
  return ui::Container::create(
      {.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(12, 10, 14, 12)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all(ui::BorderSide{
                                           .color = used ? KorvelPalette::accent : KorvelPalette::muted.withOpacity(0.35),
                                           .width = used ? 2.0 : 1.0}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
