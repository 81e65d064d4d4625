/*
 * Draws the card with the referral history: a strip of three tabs over a view that lists people,
 * rewards or payouts. tabsCard reads the selected tab and the three record lists from the page
 * state and builds only the list that is selected. Each list builder turns its records into row
 * parts, has historyRow draw them in one common shape, and hands the rows to listOf, which spaces
 * them or shows a text when there are none. Taps go back to the page through a weak handle, either
 * to select a tab or to start cancelling an open payout.
 */
#include <algorithm>
#include <utility>

#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/pages/settings/referral/view/referral_view_rules.h"
#include "app/services/checkout/referral/referral_money.h"
#include "app/services/checkout/referral/referral_record_states.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/l10n/date_skeleton.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
using Weak = ReferralPageState::Weak;

namespace {

// What one row shows, filled in by the list builders so that the three kinds of record share a
// layout. Only payouts set a key and, while they are open, a tap handler; people and rewards leave
// both empty.
struct HistoryRowParts {
  ui::KeyRef key;
  time::WallTime at{};
  ui::IconData icon;
  ui::Color iconColor;
  std::string subtitle;
  std::string title;
  std::string trailing;
  ui::Color trailingColor;
  std::function<void()> onTap;
  // Crosses out the trailing amount, used for reversed rewards so that the sum stays readable but
  // no longer looks earned.
  bool strikeTrailing = false;
};

// Takes the parts by value because the key and the tap handler are moved out at the end, while the
// texts are copied into the widgets.
ui::WidgetPtr historyRow(const toolkit::l10n::Localizations& t, HistoryRowParts r) {
  // The skeleton asks for month and day in the order and wording of the current locale; the year
  // is not shown.
  const std::string date = toolkit::l10n::formatDateSkeleton(time::toMicroTime(r.at), t.locale().toString(), "MMMd");
  // The row height of 66 is tied to referralTabHeight, which allows 74 per row: 66 plus the gap of
  // 8 that listOf adds. Changing one without the other makes short lists scroll or leaves blank
  // space. Title and subtitle are cut to one line each, so long texts cannot push the row past
  // this height.
  ui::WidgetPtr box = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 12}),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                       .border = ui::Border::all({.color = ui::Color(0x1FFFFFFF), .width = 1}),
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .height = 66,
       .child = ui::Row::create(
           {.children = {
                ui::Icon::create({.icon = r.icon, .size = 22, .color = r.iconColor}),
                ui::SizedBox::create({.width = 10}),
                ui::Expanded::create(
                    {.child = ui::Column::create(
                         {.mainAxisAlignment = ui::MainAxisAlignment::center,
                          .crossAxisAlignment = ui::CrossAxisAlignment::start,
                          .children = {ui::Text::create({.data = r.title,
                                                         .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                .fontSize = 14,
                                                                                .fontWeight = ui::FontWeight::w700},
                                                         .maxLines = 1,
                                                         .overflow = ui::TextOverflow::ellipsis}),
                                       ui::Text::create(
                                           {.data = r.subtitle,
                                            .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12},
                                            .maxLines = 1,
                                            .overflow = ui::TextOverflow::ellipsis})}})}),
                ui::SizedBox::create({.width = 8}),
                ui::Column::create(
                    {.mainAxisAlignment = ui::MainAxisAlignment::center,
                     .crossAxisAlignment = ui::CrossAxisAlignment::end,
                     .children = {
                         ui::Text::create(
                             {.data = r.trailing,
                              .style = ui::TextStyle{.color = r.trailingColor,
                                                     .fontSize = 14,
                                                     .fontWeight = ui::FontWeight::w700,
                                                     .decoration = r.strikeTrailing
                                                                       ? std::optional(ui::TextDecoration::lineThrough)
                                                                       : std::nullopt}}),
                         ui::Text::create(
                             {.data = date,
                              .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12}})}})}})});
  // Without a handler the row gets a plain container instead of the tappable wrapper, and the key
  // sits on the outermost widget in both cases.
  if (!r.onTap) return ui::Container::create({.key = std::move(r.key), .child = std::move(box)});
  return referralTappable(std::move(r.key), std::move(r.onTap), std::move(box));
}

// Takes the rows by value and moves them into the column. Three rows need 3 * 66 + 2 * 8 + 16 =
// 230, which fits the 238 the tab view gets for them; seven need 526, more than the ceiling of
// 460, and then the view scrolls.
ui::WidgetPtr listOf(ui::WidgetList rows, const std::string& emptyText) {
  // This branch returns before the scroll view is built, so the text is centred in the height the
  // tab view sets.
  if (rows.empty()) {
    return ui::Center::create(
        {.child = ui::Text::create({.data = emptyText,
                                    .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14},
                                    .textAlign = ui::TextAlign::center})});
  }
  ui::WidgetList spaced;
  for (ui::WidgetPtr& row : rows) {
    // The gap goes in front of each row except the first, so n rows get n - 1 gaps and none trails
    // at the end.
    if (!spaced.empty()) spaced.push_back(ui::SizedBox::create({.height = 8}));
    spaced.push_back(std::move(row));
  }
  return ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 8}),
       .child =
           ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(spaced)})});
}

ui::WidgetPtr peopleList(const toolkit::l10n::Localizations& t, const std::vector<ReferralPerson>& people) {
  ui::WidgetList rows;
  for (const ReferralPerson& p : people) {
    // Purchases decide the icon and the subtitle, but the earned sum decides the trailing text by
    // itself. Someone with 2 purchases and nothing earned gets the green badge next to a grey
    // dash.
    const bool paying = p.purchases >= 1;
    rows.push_back(
        historyRow(t, {.at = p.joinedAt,
                       .icon = paying ? AppIcons::verified : AppIcons::personOutline,
                       .iconColor = paying ? kReferralGreen : kReferralGrey,
                       .subtitle = paying ? t.tr("referral_person_paying", {{"count", std::to_string(p.purchases)}})
                                          : t.tr("referral_person_no_purchases"),
                       .title = p.emailMasked,
                       .trailing = p.earned > 0 ? _money(p.earned) : "\u2014",
                       .trailingColor = p.earned > 0 ? kReferralGreen : kReferralGrey}));
  }
  return listOf(std::move(rows), t.tr("referral_people_empty"));
}

// The summary is needed only for the subtitles, where a pending reward tells how many days it is
// held.
ui::WidgetPtr rewardsList(const toolkit::l10n::Localizations& t, const std::vector<ReferralReward>& rewards,
                          const ReferralSummary& s) {
  ui::WidgetList rows;
  for (const ReferralReward& r : rewards) {
    // Reversed is tested before pending, so it wins for icon and colour. A pending reward has a
    // grey clock but keeps its amount in green; only a reversed one turns the amount grey.
    const bool reversed = isReversed(r);
    rows.push_back(historyRow(t, {.at = r.createdAt,
                                  .icon = reversed       ? AppIcons::undo
                                          : isPending(r) ? AppIcons::schedule
                                                         : ui::Icons::check,
                                  .iconColor = reversed       ? kReferralRed
                                               : isPending(r) ? kReferralGrey
                                                              : kReferralGreen,
                                  .subtitle = rewardSubtitle(t, r, s),
                                  .title = r.emailMasked,
                                  .trailing = _money(r.amount),
                                  .trailingColor = reversed ? kReferralGrey : kReferralGreen,
                                  .strikeTrailing = reversed}));
  }
  return listOf(std::move(rows), t.tr("referral_rewards_empty"));
}

ui::WidgetPtr payoutsList(ReferralPageState& page, const toolkit::l10n::Localizations& t,
                          const std::vector<ReferralPayout>& payouts) {
  // The tap handlers live in the widgets, so they hold the page weakly and do not keep it alive.
  Weak weak = page.self();
  ui::WidgetList rows;
  for (const ReferralPayout& p : payouts) {
    const bool paid = p.status == "paid";
    // The hourglass in grey is the starting point and stays for any status not named below, so a
    // new status still gets a usable row. A cancelled payout changes the icon only and keeps the
    // grey.
    ui::IconData icon = AppIcons::hourglassTop;
    ui::Color color = kReferralGrey;
    if (paid) {
      icon = AppIcons::taskAlt;
      color = kReferralGreen;
    } else if (p.status == "rejected") {
      icon = AppIcons::block;
      color = kReferralRed;
    } else if (p.status == "canceled") {
      icon = AppIcons::undo;
    }
    std::function<void()> onTap;
    // Only an open payout can be tapped. The payout is captured by copy, because the loop's
    // reference points into the page's list, which may have changed by the time of the tap.
    // Nothing here waits for the cancelling to end.
    if (isOpen(p)) onTap = [weak, p] { ReferralPageState::_cancelPayout(weak, p).ignore(); };
    // The key is built from the payout's id, so it stays with the record when the order changes. A
    // note, when there is one, takes the place of the destination in the subtitle.
    rows.push_back(historyRow(t, {.key = referralKey(ReferralPage::payoutRowKey(p.id)),
                                  .at = p.requestedAt,
                                  .icon = icon,
                                  .iconColor = color,
                                  .subtitle = p.note.empty() ? p.destination : p.note,
                                  .title = t.tr(payoutTitleKey(p)),
                                  .trailing = _money(p.amount),
                                  .trailingColor = paid ? kReferralGreen : kReferralGrey,
                                  .onTap = std::move(onTap)}));
  }
  return listOf(std::move(rows), t.tr("referral_payouts_empty"));
}

}  // namespace

ui::WidgetPtr tabsCard(ReferralPageState& page, const toolkit::l10n::Localizations& t, const ReferralSummary& s) {
  Weak weak = page.self();
  // The order is shared with kTabs and with the numbers in _tab: 0 is people, 1 rewards, 2
  // payouts. Moving a label means moving its entry in kTabs and its branch in the choice of view
  // below.
  static const char* const kLabels[3] = {"referral_tab_people", "referral_tab_rewards", "referral_tab_payouts"};
  ui::WidgetList tabs;
  for (int i = 0; i < 3; ++i) {
    const bool current = page._tab == i;
    tabs.push_back(ui::Expanded::create(
        {.child = referralTappable(
             referralKey(ReferralPage::tabKey(ReferralPageState::kTabs[i])),
             [weak, i] {
               // The handler can outlive the page: lock fails once the state is gone, and mounted
               // covers a state that still exists but has left the tree.
               if (auto me = weak.lock(); me && me->mounted()) me->_selectTab(i);
             },
             ui::Container::create(
                 {.alignment = ui::Alignment::center,
                  .decoration =
                      ui::BoxDecoration{.border = ui::Border{.bottom = {.color = current ? KorvelPalette::accent
                                                                                         : ui::Color(0x1FFFFFFF),
                                                                        .width = current ? 2.0 : 1.0}}},
                  .height = 42,
                  .child = ui::Text::create(
                      {.data = t.tr(kLabels[i]),
                       .style = ui::TextStyle{.color = current ? KorvelPalette::white : KorvelPalette::muted,
                                              .fontSize = 14,
                                              .fontWeight = current ? ui::FontWeight::w700 : ui::FontWeight::w500},
                       .maxLines = 1,
                       .overflow = ui::TextOverflow::ellipsis})}))}));
  }
  // The height follows the longest of the three lists, not the one on show, so the card does not
  // jump when the tab changes. With 2 people, 5 rewards and no payouts, each tab gets 5 * 74 + 16
  // = 386.
  const std::size_t longest = std::max({page._people.size(), page._rewards.size(), page._payouts.size()});
  // Any tab number other than 0 or 1 ends up at the payouts.
  ui::WidgetPtr view = page._tab == 0   ? peopleList(t, page._people)
                       : page._tab == 1 ? rewardsList(t, page._rewards, s)
                                        : payoutsList(page, t, page._payouts);
  return referralCard(
      ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                          .children = {ui::Row::create({.children = std::move(tabs)}),
                                       ui::SizedBox::create({.key = referralKey(ReferralPage::kTabViewKey),
                                                             .height = referralTabHeight(longest),
                                                             .child = std::move(view)})}}));
}

}  // namespace korvel::app::detail
