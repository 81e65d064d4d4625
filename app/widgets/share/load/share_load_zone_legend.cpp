/*
 * Lays out the zone names in proportion to the zones' parts of the load scale.
 * ZoneLegendShares::of() turns the two thresholds into three widths, and build() uses them as flex
 * factors, so each label spans its zone's part of the row.
 */
#include "app/widgets/share/load/share_load_zone_legend.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kLabelOpacity = 0.85;

// These names only form widget keys and are not translated; the visible text comes from the
// label's textKey.
const char* zoneName(ShareLoadZone zone) {
  switch (zone) {
    case ShareLoadZone::green: return "green";
    case ShareLoadZone::yellow: return "yellow";
    case ShareLoadZone::red: return "red";
  }
  return "green";
}

}  // namespace

ZoneLegendShares ZoneLegendShares::of(const ShareLoadFigures& load) {
  const std::int64_t yellow = std::clamp<std::int64_t>(load.yellowPct, 0, 100);
  // Bounding yellow first gives red a valid lower limit, since std::clamp needs its low bound not
  // above its high one. The shares are then never negative and add up to 100: 60 and 85 give 60,
  // 25, 15, while the crossed pair 90 and 80 gives 90, 0, 10.
  const std::int64_t red = std::clamp<std::int64_t>(load.redPct, yellow, 100);
  return {.green = yellow, .yellow = red - yellow, .red = 100 - red};
}

ui::WidgetPtr ZoneLegend::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ZoneLegendShares shares = ZoneLegendShares::of(ShareLoadFigures::of(props.load));
  struct Label {
    ShareLoadZone zone;
    const char* textKey;
    std::int64_t share;
    ui::TextAlign align;
  };
  // The order is that of the scale, from low load to high. Red uses a short text of its own, not
  // the one shareLoadZoneLabelKey() returns.
  const Label labels[] = {
      {ShareLoadZone::green, "share_load_zone_green", shares.green, ui::TextAlign::start},
      {ShareLoadZone::yellow, "share_load_zone_yellow", shares.yellow, ui::TextAlign::center},
      {ShareLoadZone::red, "share_load_zone_red_short", shares.red, ui::TextAlign::end},
  };
  ui::WidgetList row;
  for (const Label& label : labels) {
    // At least one share is above zero because they add up to 100, so the row is never empty.
    if (label.share <= 0) continue;
    row.push_back(ui::Expanded::create(
        {.flex = static_cast<int>(label.share),
         .child = ui::Text::create({.key = ui::ValueKey<std::string>::make(std::string(kLabelKeyPrefix) + zoneName(label.zone)),
                                    .data = texts.tr(label.textKey),
                                    .style = ui::TextStyle{.color = shareLoadZoneColor(label.zone).withOpacity(kLabelOpacity),
                                                           .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                           .fontSize = 11,
                                                           .fontWeight = ui::FontWeight::w600},
                                    .textAlign = label.align,
                                    .maxLines = 1,
                                    .overflow = ui::TextOverflow::ellipsis})}));
  }
  return ui::Row::create({.key = props.key ? props.key : ui::ValueKey<std::string>::make(kKey), .children = std::move(row)});
}

}  // namespace korvel::app
