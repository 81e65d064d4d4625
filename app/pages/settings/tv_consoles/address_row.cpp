#include "app/pages/settings/tv_consoles/address_row.h"

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// The content-copy glyph of the icon font.
const ui::IconData kCopyIcon{0xe14d};

}  // namespace

ui::WidgetPtr AddressRow::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 4}),
       .child = ui::Row::create({.children = {
           ui::SizedBox::create({.width = 112,
                                 .child = ui::Text::create({.data = props.label,
                                                            .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                                                   .fontSize = 13}})}),
           ui::Expanded::create({.child = ui::Text::create(
                                     {.data = props.value,
                                      .style = ui::TextStyle{.color = KorvelPalette::white,
                                                             .fontFamily = kMonospaceFamily,
                                                             .fontSize = 15,
                                                             .fontWeight = ui::FontWeight::w600}})}),
           ui::IconButton::create({.icon = kCopyIcon,
                                   .onPressed = props.onCopy,
                                   .iconSize = 20,
                                   .color = KorvelPalette::caption,
                                   .tooltip = texts.tr("copy"),
                                   .semanticLabel = texts.tr("copy")}),
       }})});
}

}  // namespace korvel::app::detail
