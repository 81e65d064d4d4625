/*
 * Builds the card that states a store subscription's price and renewal terms. One boolean, worked
 * out at the top of build() from the offer and the shared TrialAtCheckout verdict, picks the trial
 * or the paid wording for each row that differs. The price row gets its period by way of
 * periodLabel(), whose result is translated only when it is a key. The rows are collected top to
 * bottom and then moved into a column inside the bordered container.
 */
#include "app/widgets/checkout/components/store_trial_notice.h"

#include <utility>

#include "app/services/checkout/trial_at_checkout.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The comparison is exact and case-sensitive, so "p1m", "P2W" and an empty code fall through to
// the last line. A known code gives a translation key, not display text; the caller still has to
// translate it.
std::string StoreTrialNotice::periodLabel(std::string_view period) {
  if (period == "P1M") return "store_period_month";
  if (period == "P3M") return "store_period_3months";
  if (period == "P6M") return "store_period_6months";
  if (period == "P1Y" || period == "P12M") return "store_period_year";
  return std::string(period);
}

// Of the codes made here, periodLabel() has labels for those of 1, 3, 6 and 12 months: 12 gives
// "P12M", which reads as a year, while 2 gives "P2M", which comes back unchanged.
std::string StoreTrialNotice::monthsPeriod(int months) { return "P" + std::to_string(months) + "M"; }

ui::WidgetPtr StoreTrialNotice::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The offer's flag is tested first, so the verdict is asked for only when the offer has a trial.
  // Every row below must use this one value, or a trial title could stand over the paid
  // disclosure.
  const bool trial = props.offer.trial && TrialAtCheckout::instance().allowed();
  // An unknown period code is shown as it is; a known one by its label.
  const std::string label = periodLabel(props.offer.period);
  // periodLabel() hands back its input for a code it doesn't know, so equality is the test: "P1M"
  // turns into "store_period_month" and is translated, "P2W" equals itself and skips tr().
  const std::string period = label == props.offer.period ? label : texts.tr(label);
  const toolkit::l10n::Args args{{"price", props.offer.price}, {"period", period}};

  ui::WidgetList rows;
  if (trial) {
    // Expanded gives the title the width left beside the icon and the gap, so a long translation
    // wraps instead of running out of the row.
    rows.push_back(ui::Row::create(
        {.children = {ui::Icon::create({.icon = AppIcons::cardGiftcard, .size = 20, .color = KorvelPalette::caption}),
                      ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = texts.tr("store_trial_title"),
                                                 .style = partText(KorvelPalette::white, 16, ui::FontWeight::w700)})})}}));
    rows.push_back(ui::SizedBox::create({.height = 8}));
  }
  rows.push_back(ui::Text::create({.data = texts.tr(trial ? "store_trial_then" : "store_recurring_price", args),
                                   .style = partText(KorvelPalette::white, 14, ui::FontWeight::w600)}));
  rows.push_back(ui::SizedBox::create({.height = 6}));
  rows.push_back(ui::Text::create({.data = texts.tr(trial ? "store_renewal_disclosure" : "store_paid_renewal_disclosure"),
                                   .style = partText(KorvelPalette::muted, 12, ui::FontWeight::w400, 1.35)}));
  rows.push_back(ui::SizedBox::create({.height = 4}));
  // The column stretches its children to the full width; Align lets the button keep its own width
  // at the start edge, which is the right one in right-to-left languages.
  rows.push_back(ui::Align::create(
      {.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
       .child = TvFocusRing::create(
           {.borderRadius = 10,
            .child = ui::TextButton::create(
                {.key = ui::ValueKey<std::string>::make(kManageKey),
                 .onPressed = [] { launchUrl(kManageUrl, LaunchMode::externalApplication).ignore(); },
                 .style = ui::ButtonStyle{.foregroundColor = KorvelPalette::caption, .cornerRadius = 10},
                 .child = ui::Text::create({.data = texts.tr("store_manage_subscription"),
                                            .style = partText(KorvelPalette::caption, 13, ui::FontWeight::w600)})})})}));
  return ui::Container::create(
      {
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.12)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(rows)})});
}

}  // namespace korvel::app
