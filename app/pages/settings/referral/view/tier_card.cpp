/*
 * Draws the user's standing in the programme: the tier badge, the reward rates, the progress to
 * the next tier and three totals. It is built from the summary alone and takes no page, as nothing
 * in it can be tapped. One decision, whether there is a separate rate for the first payment,
 * shapes the upper half: it sets where the rates stand and which caption explains them. The lower
 * half is the same for both layouts.
 */
#include <utility>

#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/pages/settings/referral/view/referral_view_rules.h"
#include "app/services/checkout/referral/referral_money.h"
#include "app/services/checkout/referral/referral_rates.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr caption(const std::string& text) {
  return ui::Text::create({.data = text, .style = ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 13}});
}

}  // namespace

ui::WidgetPtr tierCard(const toolkit::l10n::Localizations& t, const ReferralSummary& s) {
  // A first payment rate of 0 or below means a single rate for all payments; from 1 on, the card
  // shows two. The flag is read three times below, and the places have to agree, or a rate would
  // be shown twice or with the wrong caption.
  const bool twoRates = s.firstPaymentRateBps >= 1;
  ui::WidgetList top = {ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 4}),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18),
                                       .borderRadius = ui::BorderRadius::circular(10)},
       .child = ui::Text::create(
           {.data = t.tr("referral_tier_badge", {{"level", std::to_string(s.tier)}}),
            .style =
                ui::TextStyle{.color = KorvelPalette::caption, .fontSize = 13, .fontWeight = ui::FontWeight::w700}})})};
  // Takes the free width of the row, which pushes a single rate to the far edge; with two rates
  // the badge stays alone at the start.
  top.push_back(ui::Spacer::create({}));
  // The single rate shares the badge's row in size 30. Two rates would not fit there with their
  // labels, so they get a row of their own in size 28.
  if (!twoRates) {
    top.push_back(ui::Text::create(
        {.key = referralKey(ReferralPage::kRateKey),
         .data = ratePercent(s),
         .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 30, .fontWeight = ui::FontWeight::w800}}));
  }
  // The badge row is moved in only now, after the optional rate has been added to it.
  ui::WidgetList rows = {ui::Row::create({.children = std::move(top)})};
  if (twoRates) {
    rows.push_back(ui::SizedBox::create({.height = 12}));
    // Both halves are Expanded, so the first and the repeat rate get equal widths and the second
    // starts at the middle whatever the length of the first.
    rows.push_back(ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {
             ui::Expanded::create({.child = referralStat(firstPaymentRatePercent(s), t.tr("referral_rate_first_label"),
                                                         referralKey(ReferralPage::kRateFirstKey), 28)}),
             ui::Expanded::create({.child = referralStat(ratePercent(s), t.tr("referral_rate_repeat_label"),
                                                         referralKey(ReferralPage::kRateRepeatKey), 28)})}}));
  }
  rows.push_back(ui::SizedBox::create({.height = 10}));
  rows.push_back(caption(t.tr(twoRates ? "referral_rate_caption_v2" : "referral_rate_caption")));
  rows.push_back(ui::SizedBox::create({.height = 14}));
  // tierProgress stays within 0 to 1, which is the range the indicator's value needs. At the top
  // tier it gives 1, so the bar is full and not missing.
  rows.push_back(ui::LinearProgressIndicator::create({.key = referralKey(ReferralPage::kTierProgressKey),
                                                      .value = tierProgress(s),
                                                      .color = KorvelPalette::accent,
                                                      .backgroundColor = ui::Color(0x26FFFFFF),
                                                      .minHeight = 6}));
  rows.push_back(ui::SizedBox::create({.height = 8}));
  // A nextTier of 0 stands for the top tier, the same test that fills the bar, so the full bar and
  // the top tier text go together. Otherwise the text names the invitees still needed and the rate
  // they lead to: with 3 active and 2 missing it is given the count 2, not 5.
  rows.push_back(caption(s.nextTier != 0 ? t.tr("referral_next_tier",
                                                {{"count", std::to_string(s.nextTierAt)}, {"rate", nextRatePercent(s)}})
                                         : t.tr("referral_top_tier")));
  rows.push_back(ui::SizedBox::create({.height = 16}));
  // Three equal columns aligned at the top, so the figures stay level when one label wraps to a
  // second line. Only the earned sum is money and goes through _money; the other two are plain
  // counts.
  rows.push_back(ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           ui::Expanded::create({.child = referralStat(std::to_string(s.invited), t.tr("referral_stat_invited"))}),
           ui::Expanded::create({.child = referralStat(std::to_string(s.active), t.tr("referral_stat_active"))}),
           ui::Expanded::create({.child = referralStat(_money(s.earned), t.tr("referral_stat_earned"))})}}));
  return referralCard(
      ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)}));
}

}  // namespace korvel::app::detail
