/*
 * Draws what the user has earned and what can be done with it: the balance, the amount on hold,
 * payments that reserved part of a bonus, the spend and payout actions, and the weekly payout.
 * moneyCard walks the summary from top to bottom and adds a block only when its data calls for it.
 * Whether buttons leading to a checkout appear also depends on the page's _checkoutAllowed. Taps
 * go back to ReferralPageState through a weak reference, as the card keeps no state.
 */
#include <utility>

#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/services/checkout/referral/referral_money.h"
#include "app/services/checkout/referral/referral_record_states.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using Weak = ReferralPageState::Weak;

namespace {

// The icon is aligned to the top and not to the middle, so it stays beside the first line when the
// text wraps. The text takes all the width the icon leaves.
ui::WidgetPtr iconLine(ui::IconData icon, ui::Color iconColor, const std::string& text, ui::Color color,
                       ui::KeyRef key = nullptr) {
  return ui::Row::create(
      {.key = std::move(key),
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Icon::create({.icon = icon, .size = 16, .color = iconColor}), ui::SizedBox::create({.width = 6}),
           ui::Expanded::create(
               {.child = ui::Text::create({.data = text, .style = ui::TextStyle{.color = color, .fontSize = 13}})})}});
}

bool resumable(const std::string& url) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  return parsed && parsed->schemeLower() == "https";
}

}  // namespace

ui::WidgetPtr moneyCard(ReferralPageState& page, const toolkit::l10n::Localizations& t, const ReferralSummary& s) {
  Weak weak = page.self();
  ui::WidgetList rows = {
      ui::Text::create({.data = t.tr("referral_balance_title"),
                        .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 13}}),
      ui::SizedBox::create({.height = 2}),
      ui::Text::create(
          {.data = _money(s.balance),
           .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 32, .fontWeight = ui::FontWeight::w800}})};
  // Nothing on hold means no line at all, not a line with a zero amount.
  if (s.pending > 0) {
    rows.push_back(ui::SizedBox::create({.height = 6}));
    rows.push_back(
        iconLine(AppIcons::schedule, KorvelPalette::muted,
                 t.tr("referral_pending_hint", {{"amount", _money(s.pending)}, {"days", std::to_string(s.holdDays)}}),
                 KorvelPalette::caption));
  }
  // One text per reserved payment, in the summary's order. An empty list adds nothing, not even a
  // gap.
  for (const ReservedReferralPayment& reserved : s.reservedPayments) {
    rows.push_back(ui::SizedBox::create({.height = 8}));
    // The dollar sign is added here, in front of the text referralAmountDigits returns, unlike the
    // other amounts of this card, which are written by _money.
    rows.push_back(ui::Text::create(
        {.data = t.tr("bonus_reserved", {{"invoice", std::to_string(reserved.invoiceId)},
                                         {"amount", "$" + referralAmountDigits(reserved.bonusAmount)}}),
         .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 13}}));
    // Either condition failing hides just the resume button; the line about the reserved amount
    // stays, so the user still sees where the bonus is held.
    if (page._checkoutAllowed && resumable(reserved.paymentUrl)) {
      // The loop variable refers into the summary, which does not outlive the build, so the
      // handler takes its own copy. The invoice id in the key tells the buttons of several
      // payments apart.
      const std::string url = reserved.paymentUrl;
      rows.push_back(ui::Align::create(
          {.alignment = ui::AlignmentDirectional::centerStart,
           .child = ui::TextButton::create({.key = referralKey(ReferralPage::resumeKey(reserved.invoiceId)),
                                            .onPressed =
                                                [weak, url] {
                                                  // _resumeReserved is called on the object directly,
                                                  // so the page must still be alive and mounted.
                                                  if (auto me = weak.lock(); me && me->mounted())
                                                    me->_resumeReserved(url);
                                                },
                                            .child = ui::Text::create({.data = t.tr("bonus_resume")})})}));
    }
  }
  rows.push_back(ui::SizedBox::create({.height = 14}));
  // All three must hold: checkout allowed on this page, spending allowed by the summary, and
  // something to spend. At a balance of 0 the action and its gap are left out.
  if (page._checkoutAllowed && s.canSpend && s.balance > 0) {
    rows.push_back(referralAction({.key = referralKey(ReferralPage::kSpendKey),
                                   .icon = AppIcons::shoppingBag,
                                   .text = t.tr("bonus_services"),
                                   .onTap = [weak] { ReferralPageState::_spendOnServices(weak).ignore(); },
                                   .filled = true}));
    rows.push_back(ui::SizedBox::create({.height = 10}));
  }
  // Present at any balance; the minimum only changes its look. With a minimum of 10 it is filled
  // from a balance of exactly 10, and not filled at 9, where a tap still opens the payout. The
  // hint below names the minimum.
  rows.push_back(referralAction({.key = referralKey(ReferralPage::kPayoutKey),
                                 .icon = AppIcons::wallet,
                                 .text = t.tr("referral_payout_request"),
                                 .onTap = [weak] { ReferralPageState::_openPayout(weak).ignore(); },
                                 .filled = s.balance >= s.minPayout}));
  rows.push_back(ui::SizedBox::create({.height = 8}));
  rows.push_back(ui::Text::create({.data = t.tr("referral_payout_hint", {{"min", _money(s.minPayout)}}),
                                   .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12}}));
  // The block is collected in a list of its own so that it can sit in one column under one key.
  if (s.weeklyPayout) {
    ui::WidgetList weekly = {
        iconLine(AppIcons::eventRepeat, KorvelPalette::caption,
                 t.tr("referral_weekly_payout_hint", {{"threshold", _money(s.weeklyPayout->threshold)}}),
                 KorvelPalette::caption)};
    // walletShort may return nothing; the threshold line then stands alone, without the gap meant
    // for the wallet.
    if (std::optional<std::string> wallet = walletShort(*s.weeklyPayout)) {
      weekly.push_back(ui::SizedBox::create({.height = 4}));
      weekly.push_back(ui::Text::create({.data = t.tr("referral_weekly_payout_wallet", {{"address", *wallet}}),
                                         .style = ui::TextStyle{.color = kReferralGreen, .fontSize = 13}}));
    }
    rows.push_back(ui::SizedBox::create({.height = 12}));
    rows.push_back(ui::Column::create({.key = referralKey(ReferralPage::kWeeklyPayoutKey),
                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = std::move(weekly)}));
  }
  return referralCard(
      ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}));
}

}  // namespace korvel::app::detail
