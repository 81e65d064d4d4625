/*
 * Builds the compact, tappable load line for a shared service. The measured flag steers the whole
 * strip: it selects the text, decides whether the load bar is added and, through shareLoadColor(),
 * picks the tint. That one colour is used for the icon, text and chevron and, thinned out, for the
 * fill and border, so the strip changes its look as a unit.
 */
#include "app/widgets/share/load/share_load_strip.h"

#include <string>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_bar.h"
#include "app/widgets/share/load/share_load_zone_look.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr ShareLoadStrip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ShareLoadFigures load = ShareLoadFigures::of(props.load);
  // An unmeasured load gets its own colour here, so nothing below has to test the flag again for
  // the tint.
  const ui::Color color = shareLoadColor(load);
  // The unmeasured text leaves the percentage out, because nowPct is 0 when the record has none
  // and would read as a real load of 0 %. The guest count does not depend on the measurement and
  // is shown in both cases.
  const std::string line = load.measured
                               ? texts.tr("share_load_strip", {{"pct", std::to_string(load.nowPct)}, {"n", std::to_string(load.guests)}})
                               : texts.tr("share_load_strip_measuring", {{"n", std::to_string(load.guests)}});
  // The text takes the width left between the two icons, so a long translation ends in an ellipsis
  // and the chevron stays in view.
  ui::WidgetList rows{ui::Row::create(
      {.children = {ui::Icon::create({.icon = AppIcons::people, .size = 18, .color = color}), ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = ui::Text::create(
                                              {.key = ui::ValueKey<std::string>::make(kTextKey),
                                               .data = line,
                                               .style = ui::TextStyle{.color = color,
                                                                      .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                                      .fontSize = 13,
                                                                      .fontWeight = ui::FontWeight::w600},
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis})}),
                    ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 18, .color = color})}})};
  // The gap is added together with the bar, so an unmeasured strip has no empty space under its
  // row. The bar takes the record itself, not the figures read above.
  if (load.measured) {
    rows.push_back(ui::SizedBox::create({.height = 4}));
    rows.push_back(ShareLoadBar::create({.load = props.load, .thickness = 5}));
  }
  // Align lets the strip be narrower than its parent, so that the width limit can take effect
  // under a parent that stretches its children; centerStart follows the reading direction. The
  // gesture detector encloses the container with its margin, so the tap area reaches 16 past the
  // painted box at the sides and 4 above and below. Opaque hit testing makes the empty parts of
  // that area respond too.
  return ui::Align::create(
      {.alignment = ui::AlignmentDirectional::centerStart,
       .child = ui::GestureDetector::create(
           {.key = ui::ValueKey<std::string>::make(kKey),
            .onTap = props.onTap,
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::Container::create(
                {.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 8}),
                 .decoration = ui::BoxDecoration{.color = color.withOpacity(0.09),
                                                 .border = ui::Border::all({.color = color.withOpacity(0.35)}),
                                                 .borderRadius = ui::BorderRadius::circular(12)},
                 .constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                 .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 4})),
                 .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(rows)})})})});
}

}  // namespace korvel::app
