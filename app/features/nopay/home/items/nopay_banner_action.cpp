/*
 * Builds the banner's offer from the ambient texts and the given props. It keeps no state: a tap
 * on the button goes straight to the onTap callback of the props, and the number of minutes only
 * fills the label.
 */
#include "app/features/nopay/home/items/nopay_banner_action.h"

#include <string>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayBannerAction::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // The column takes just the height of its children, while stretch makes the button as wide as
  // the banner area. The caption may wrap to a second line before it is cut with an ellipsis.
  return ui::Column::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {NopayOutlineButton::create(
                        {.key = ui::ValueKey<std::string>::make(kButtonKey),
                         .label = texts.tr("nopay.a4.banner_try", {{"minutes", std::to_string(props.minutes)}}),
                         .onPressed = props.onTap}),
                    ui::SizedBox::create({.height = 6}),
                    ui::Text::create({.data = texts.tr("nopay.a4.banner_caption"),
                                      .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 12},
                                      .textAlign = ui::TextAlign::center,
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis})}});
}

}  // namespace korvel::app
