#include "app/features/blocked_sites/blocked_sites_empty.h"

#include "app/features/blocked_sites/blocked_sites_palette.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

ui::WidgetPtr Empty::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  auto text = [](std::string value, double size, ui::Color colour, ui::FontWeight weight) {
    return ui::Text::create({.data = std::move(value),
                             .style = ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily,
                                                    .fontSize = size, .fontWeight = weight},
                             .textAlign = ui::TextAlign::center});
  };
  return ui::Center::create({.child = ui::Padding::create({
                                 .padding = ui::EdgeInsets::all(32),
                                 .child = ui::Column::create({
                                     .mainAxisSize = ui::MainAxisSize::min,
                                     .children = {
                                         ui::Icon::create({.icon = AppIcons::shield, .size = 48,
                                                           .color = BlockedSitesPalette::teal}),
                                         ui::SizedBox::create({.height = 16}),
                                         text(texts.tr("blocked_sites_empty"), 17, KorvelPalette::white,
                                              ui::FontWeight::w700),
                                         ui::SizedBox::create({.height = 8}),
                                         text(texts.tr("blocked_sites_empty_hint"), 14, KorvelPalette::muted,
                                              ui::FontWeight::w400),
                                     },
                                 }),
                             })});
}

}  // namespace korvel::app::detail
