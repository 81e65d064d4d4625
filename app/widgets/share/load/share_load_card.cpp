#include "app/widgets/share/load/share_load_card.h"

#include <algorithm>
#include <utility>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_bar.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "app/widgets/share/load/sharing_capacity.h"
#include "app/widgets/styled_text.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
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

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double h) { return ui::SizedBox::create({.height = h}); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr zonePill(const toolkit::l10n::Localizations& texts, ShareLoadZone zone) {
  const ui::Color color = shareLoadZoneColor(zone);
  return ui::Container::create({.key = keyed(ShareLoadCard::kZoneKey),
                                .padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3}),
                                .decoration = ui::BoxDecoration{.color = color.withOpacity(0.16),
                                                                .borderRadius = ui::BorderRadius::circular(10)},
                                .child = ui::Text::create({.data = texts.tr(shareLoadZoneLabelKey(zone)),
                                                           .style = style(color, 11, ui::FontWeight::w700)})});
}

// The zone names under the bar, each in its colour.
ui::WidgetPtr zoneLegend(const toolkit::l10n::Localizations& texts) {
  ui::WidgetList row;
  for (ShareLoadZone zone : {ShareLoadZone::green, ShareLoadZone::yellow, ShareLoadZone::red}) {
    row.push_back(ui::Expanded::create(
        {.child = ui::Row::create({.children = {ui::Container::create({.decoration = ui::BoxDecoration{.color = shareLoadZoneColor(zone),
                                                                                                       .shape = ui::BoxShape::circle},
                                                                       .width = 8,
                                                                       .height = 8}),
                                                ui::SizedBox::create({.width = 4}),
                                                ui::Flexible::create({.child = ui::Text::create(
                                                                          {.data = texts.tr(shareLoadZoneLabelKey(zone)),
                                                                           .style = style(KorvelPalette::muted, 11),
                                                                           .maxLines = 1,
                                                                           .overflow = ui::TextOverflow::ellipsis})})}})}));
  }
  return ui::Row::create({.children = std::move(row)});
}

// One bar per hour, oldest first; an hour without a value is an empty bar.
ui::WidgetPtr hourlyChart(const ShareLoadFigures& load) {
  constexpr double kHeight = 48;
  ui::WidgetList bars;
  for (std::size_t i = 0; i < load.hourly.size(); ++i) {
    const std::int64_t value = load.hourly[i];
    const double h = value < 0 ? 0 : kHeight * static_cast<double>(std::clamp<std::int64_t>(value, 0, 100)) / 100;
    if (i > 0) bars.push_back(ui::SizedBox::create({.width = 2}));
    bars.push_back(ui::Expanded::create(
        {.child = ui::Container::create(
             {.alignment = ui::Alignment::bottomCenter,
              .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.04),
                                              .borderRadius = ui::BorderRadius::circular(2)},
              .height = kHeight,
              .child = ui::Container::create(
                  {.decoration = ui::BoxDecoration{.color = value < 0 ? KorvelPalette::white.withOpacity(0.0)
                                                                      : shareLoadZoneColor(load.zoneOf(value)),
                                                   .borderRadius = ui::BorderRadius::circular(2)},
                   .height = std::max(h, value < 0 ? 0.0 : 1.0)})})}));
  }
  return ui::Directionality::create(
      {.textDirection = ui::TextDirection::ltr,
       .child = ui::Row::create({.key = keyed(ShareLoadCard::kChartKey),
                                 .crossAxisAlignment = ui::CrossAxisAlignment::end,
                                 .children = std::move(bars)})});
}

}  // namespace

ui::WidgetPtr ShareLoadCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ShareLoadFigures load = ShareLoadFigures::of(props.load);
  const ShareLoadZone zone = load.zone();
  const ui::Color color = shareLoadColor(load);
  const bool loaded = load.measured && zone != ShareLoadZone::green;

  const bool named = props.locationName && !props.locationName->empty();
  ui::WidgetList title{ui::Icon::create({.icon = AppIcons::speed, .size = 20, .color = color}),
                       ui::SizedBox::create({.width = 8}),
                       ui::Expanded::create({.child = ui::Text::create(
                                                 {.data = named ? texts.tr("share_load_title_at", {{"location", *props.locationName}})
                                                                : texts.tr("share_load_title"),
                                                  .style = style(KorvelPalette::white, 15, ui::FontWeight::w600),
                                                  .maxLines = 1,
                                                  .overflow = ui::TextOverflow::ellipsis})})};
  if (load.measured) title.push_back(zonePill(texts, zone));
  ui::WidgetList rows{ui::Row::create({.children = std::move(title)}), gap(10)};

  if (load.measured) {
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
    rows.push_back(ShareLoadBar::create({.load = props.load, .thickness = 10}));
    rows.push_back(gap(4));
    rows.push_back(zoneLegend(texts));
    rows.push_back(gap(8));
    rows.push_back(styledText(texts.tr(shareLoadAdviceKey(zone)), KorvelPalette::white.withOpacity(0.85), 13,
                              ui::FontWeight::w400, ui::TextAlign::start, keyed(kAdviceKey)));
  } else {
    rows.push_back(styledText(texts.tr("share_load_measuring"), ShareLoadColors::unmeasured, 13, ui::FontWeight::w400,
                              ui::TextAlign::start, keyed(kMeasuringKey)));
  }
  rows.push_back(gap(10));
  rows.push_back(ui::Row::create(
      {.key = keyed(kPeopleKey),
       .children = {ui::Icon::create({.icon = AppIcons::people, .size = 18, .color = KorvelPalette::muted}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = styledText(texts.tr("share_load_people", {{"n", std::to_string(load.guests)},
                                                                                             {"today", std::to_string(load.guestsToday)}}),
                                                              KorvelPalette::muted, 13)})}}));
  if (load.keyLimitKnown()) {
    rows.push_back(gap(12));
    rows.push_back(SharingCapacity::create({.load = props.load}));
  }
  if (props.showHourlyChart && load.measured && !load.hourly.empty()) {
    rows.push_back(gap(12));
    rows.push_back(styledText(texts.tr("share_load_chart_title"), KorvelPalette::muted, 12, ui::FontWeight::w600));
    rows.push_back(gap(6));
    rows.push_back(hourlyChart(load));
  }
  if (loaded) {
    const ui::Color face = zone == ShareLoadZone::red ? ShareLoadColors::red : KorvelPalette::accentFace;
    rows.push_back(gap(12));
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
  const ui::Color border = loaded ? color.withOpacity(0.55) : KorvelPalette::muted.withOpacity(0.25);
  return ui::Container::create(
      {.key = keyed(kCardKey),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface.withOpacity(0.85),
                                       .border = ui::Border::all({.color = border}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})});
}

}  // namespace korvel::app
