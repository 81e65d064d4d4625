/*
 * Builds the load card as one column, appending rows from top to bottom. The figures taken from
 * props.load decide which rows appear: a measured load brings the zone pill, percentage, bar,
 * legend and advice, otherwise a single measuring line stands in their place. The people row is
 * there in both cases. The bar, legend, capacity row and chart are handed props.load itself, not
 * the figures worked out here.
 */
#include "app/widgets/share/load/share_load_card.h"

#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_bar.h"
#include "app/widgets/share/load/share_load_hourly_chart.h"
#include "app/widgets/share/load/share_load_zone_legend.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "app/widgets/share/load/sharing_capacity.h"
#include "app/widgets/styled_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Wraps the card's key constants as value keys, by which its parts can be found.
ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double h) { return ui::SizedBox::create({.height = h}); }

// Sets the palette's font family on the plain texts of the card, so a new text here should take
// its style from this helper.
ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// One zone colour serves both parts of the pill: at 0.16 opacity behind, at full strength for the
// label. It is called only for a measured load.
ui::WidgetPtr zonePill(const toolkit::l10n::Localizations& texts, ShareLoadZone zone) {
  const ui::Color color = shareLoadZoneColor(zone);
  return ui::Container::create({.key = keyed(ShareLoadCard::kZoneKey),
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
                                .decoration = ui::BoxDecoration{.color = color.withOpacity(0.16),
                                                                .borderRadius = ui::BorderRadius::circular(10)},
                                .child = ui::Text::create({.data = texts.tr(shareLoadZoneLabelKey(zone)),
                                                           .style = style(color, 11, ui::FontWeight::w700)})});
}

}  // namespace

ui::WidgetPtr ShareLoadCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ShareLoadFigures load = ShareLoadFigures::of(props.load);
  const ShareLoadZone zone = load.zone();
  const ui::Color color = shareLoadColor(load);
  // The zone is computed even for an unmeasured load, so measured has to be tested as well. The
  // flag controls both the buy button and the coloured border, which therefore appear together, in
  // the yellow and red zones.
  const bool loaded = load.measured && zone != ShareLoadZone::green;

  // An empty location name counts as no name; otherwise the title would be built around a blank.
  const bool named = props.locationName && !props.locationName->empty();
  ui::WidgetList title{ui::Icon::create({.icon = AppIcons::speed, .size = 20, .color = color}),
                       ui::SizedBox::create({.width = 8}),
                       ui::Expanded::create({.child = ui::Text::create(
                                                 {.data = named ? texts.tr("share_load_title_at", {{"location", *props.locationName}})
                                                                : texts.tr("share_load_title"),
                                                  .style = style(KorvelPalette::white, 15, ui::FontWeight::w600),
                                                  .maxLines = 1,
                                                  .overflow = ui::TextOverflow::ellipsis})})};
  // The pill has to be added before the list is moved into the row on the next statement. The
  // title is expanded and cut to one line, so a long location gives way to the pill.
  if (load.measured) title.push_back(zonePill(texts, zone));
  ui::WidgetList rows{ui::Row::create({.children = std::move(title)}), gap(10)};

  if (load.measured) {
    // Both texts stand on the bottom edge of the row. The bottom padding of 5 lifts the small peak
    // text towards the baseline of the 30-point number.
    rows.push_back(ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::end,
         .children = {ui::Text::create({.key = keyed(kNowKey),
                                        .data = std::to_string(load.nowPct) + "%",
                                        .style = style(color, 30, ui::FontWeight::w700)}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Flexible::create({.child = ui::Padding::create(
                                                {.padding = ui::EdgeInsets::only({.bottom = 5}),
                                                 .child = styledText(texts.tr("share_load_peak", {{"peak", std::to_string(load.peak24hPct)}}),
                                                                     KorvelPalette::muted, 12)})})}}));
    rows.push_back(gap(6));
    // The number above is printed without a clamp here, while the bar limits its own drawing to
    // 0..100.
    rows.push_back(ShareLoadBar::create({.load = props.load, .thickness = 10}));
    rows.push_back(gap(4));
    rows.push_back(ZoneLegend::create({.load = props.load}));
    rows.push_back(gap(8));
    // Advice is given for the green zone as well; only the button below is held back there.
    rows.push_back(styledText(texts.tr(shareLoadAdviceKey(zone)), KorvelPalette::white.withOpacity(0.85), 13,
                              ui::FontWeight::w400, ui::TextAlign::start, keyed(kAdviceKey)));
  } else {
    // Without a measurement no percentage is shown, so that a missing value cannot be read as a
    // load of 0%.
    rows.push_back(styledText(texts.tr("share_load_measuring"), ShareLoadColors::unmeasured, 13, ui::FontWeight::w400,
                              ui::TextAlign::start, keyed(kMeasuringKey)));
  }
  rows.push_back(gap(10));
  // Guest counts do not depend on the load measurement, so this row stands outside the branch.
  rows.push_back(ui::Row::create(
      {.key = keyed(kPeopleKey),
       .children = {ui::Icon::create({.icon = AppIcons::people, .size = 18, .color = KorvelPalette::muted}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = styledText(texts.tr("share_load_people", {{"n", std::to_string(load.guests)},
                                                                                             {"today", std::to_string(load.guestsToday)}}),
                                                              KorvelPalette::muted, 13)})}}));
  // Depends on the key limit alone: the capacity row can appear while the load is still being
  // measured.
  if (load.keyLimitKnown()) {
    rows.push_back(gap(12));
    rows.push_back(SharingCapacity::create({.load = props.load}));
  }
  // Three conditions must hold: the caller asked for the chart, the load is measured, and there
  // are hourly values. The heading sits inside the same block, so it never stands over an empty
  // space.
  if (props.showHourlyChart && load.measured && !load.hourly.empty()) {
    rows.push_back(gap(12));
    rows.push_back(styledText(texts.tr("share_load_chart_title"), KorvelPalette::muted, 12, ui::FontWeight::w600));
    rows.push_back(gap(6));
    // The chart receives the card's own background colour; changing kBackground changes both
    // together.
    rows.push_back(detail::HourlyChart::create({.load = props.load, .background = kBackground}));
  }
  if (loaded) {
    // Inside this block the zone is yellow or red, so the second choice is the yellow one: it uses
    // the accent face instead of the zone's yellow, under the same white label.
    const ui::Color face = zone == ShareLoadZone::red ? ShareLoadColors::red : KorvelPalette::accentFace;
    rows.push_back(gap(12));
    // The callback comes straight from the props; the card itself does nothing on a press. The
    // label is flexible and limited to one line, so a long translation ends in an ellipsis instead
    // of pushing past the button's edge.
    rows.push_back(ui::FilledButton::create(
        {.key = keyed(kBuyMoreKey),
         .onPressed = props.onBuyMore,
         .style = ui::ButtonStyle{.backgroundColor = face, .foregroundColor = KorvelPalette::white},
         .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                   .children = {ui::Icon::create({.icon = ui::Icons::add, .size = 18, .color = KorvelPalette::white}),
                                                ui::SizedBox::create({.width = 6}),
                                                ui::Flexible::create({.child = ui::Text::create(
                                                                          {.data = texts.tr("share_load_buy"),
                                                                           .style = style(KorvelPalette::white, 14, ui::FontWeight::w700),
                                                                           .maxLines = 1,
                                                                           .overflow = ui::TextOverflow::ellipsis})})}})}));
  }
  // A loaded card is outlined in its load colour at 0.55 opacity; a green or unmeasured one keeps
  // the faint neutral outline, so the border never signals a load that was not measured.
  const ui::Color border = loaded ? color.withOpacity(0.55) : KorvelPalette::muted.withOpacity(0.25);
  // Stretching gives each row the full width of the card, which the bar and the button need to
  // span it. The rows are moved in here, so anything to be added must be pushed before this point.
  return ui::Container::create(
      {.key = keyed(kCardKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = kBackground,
                                       .border = ui::Border::all({.color = border}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app
