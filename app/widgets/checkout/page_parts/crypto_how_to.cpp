/*
 * Lays out a small info icon beside one translated hint, with no state and no interaction.
 */
#include "app/widgets/checkout/page_parts/crypto_how_to.h"

#include <string>

#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CryptoHowTo::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The icon stays at the top, beside the first line, when the hint wraps; its 1 of top padding
  // nudges it down towards the text. Expanded gives the text the width left after the icon and the
  // gap, which is what lets a long translation wrap instead of running past the row.
  return ui::Row::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 1}),
                                         .child = ui::Icon::create({.icon = ui::Icons::info, .size = 16, .color = KorvelPalette::caption})}),
                    ui::SizedBox::create({.width = 8}),
                    ui::Expanded::create({.child = ui::Text::create({.data = texts.tr("crypto_only_howto"),
                                                                     .style = partText(KorvelPalette::muted, 13, ui::FontWeight::w400, 1.35)})})}});
}

}  // namespace korvel::app
