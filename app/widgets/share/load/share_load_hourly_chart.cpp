/*
 * Draws the hourly loads as a row of bars above two end labels. build() reads the record into
 * ShareLoadFigures once, lets barOf() turn each hour into a height and a colour, and gives each
 * bar an equal part of the width. The chart keeps no state, so a new record simply gives new bars.
 */
#include "app/widgets/share/load/share_load_hourly_chart.h"

#include <algorithm>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// One line with an ellipsis, so a long translation is cut within its half of the row and the
// chart's height does not grow.
ui::WidgetPtr endLabel(std::string text, ui::TextAlign align) {
  return ui::Text::create({.data = std::move(text),
                           .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                  .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                  .fontSize = 11},
                           .textAlign = align,
                           .maxLines = 1,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

// Kept apart from build() and free of any context, so the height and colour of an hour depend on
// the three arguments alone.
HourlyBar HourlyChart::barOf(const ShareLoadFigures& load, std::int64_t value, ui::Color background) {
  // Must come before the clamp, which would otherwise lift -1 to 3 and draw a missing hour as a
  // real, very low load.
  if (value < 0) return {.height = kGapBarHeight, .color = background};
  // The floor of 3 keeps an hour with a load of 0 visible as a bar 0.03 * 54 = 1.62 high. A value
  // of 50 gives 27, and 140 is cut to the full 54, since hourly values are not clamped when read.
  const double share = static_cast<double>(std::clamp<std::int64_t>(value, 3, 100)) / 100;
  // The zone comes from the raw value, not the clamped one: with a yellow threshold of 2, an hour
  // of 1 stays green although it is drawn as high as 3.
  return {.height = share * kBandHeight, .color = shareLoadZoneColor(load.zoneOf(value)).withOpacity(kBarOpacity)};
}

// A key given in the props replaces kKey, so "share-load-chart" finds only a chart created without
// one.
ui::WidgetPtr HourlyChart::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ShareLoadFigures load = ShareLoadFigures::of(props.load);
  ui::WidgetList bars;
  // With an empty history no bar is added, but the band and both end labels are still built;
  // leaving the chart out is up to the caller.
  for (std::size_t i = 0; i < load.hourly.size(); ++i) {
    const HourlyBar bar = barOf(load, load.hourly[i], props.background);
    // The row stretches its children to the band's full height. Align takes up that height and
    // lets the container keep its own, standing at the bottom; without it each bar would fill the
    // band whatever its value.
    bars.push_back(ui::Expanded::create(
        {.child = ui::Padding::create(
             {.padding = ui::EdgeInsets::symmetric({.horizontal = kBarGap}),
              .child = ui::Align::create(
                  {.alignment = ui::Alignment::bottomCenter,
                   .child = ui::Container::create({.key = keyed(barKey(i)),
                                                   .decoration = ui::BoxDecoration{.color = bar.color,
                                                                                   .borderRadius = ui::BorderRadius::circular(2)},
                                                   .height = bar.height})})})}));
  }
  // Time runs left to right in every language.
  return ui::Directionality::create(
      {.textDirection = ui::TextDirection::ltr,
       .child = ui::Column::create(
           {.key = props.key ? props.key : keyed(kKey),
            .mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::SizedBox::create({.height = kBandHeight,
                                               .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                         .children = std::move(bars)})}),
                         ui::SizedBox::create({.height = 4}),
                         ui::Row::create({.children = {ui::Expanded::create({.child = endLabel(
                                                                                 texts.tr("share_load_chart_from"), ui::TextAlign::left)}),
                                                       ui::SizedBox::create({.width = 8}),
                                                       ui::Expanded::create({.child = endLabel(
                                                                                 texts.tr("share_load_chart_now"), ui::TextAlign::right)})}})}})});
}

}  // namespace korvel::app::detail
