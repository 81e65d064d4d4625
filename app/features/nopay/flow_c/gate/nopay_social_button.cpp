/*
 * Builds the button from its props alone, with no state of its own. One ink, picked by the dark
 * flag, colours the icon, the label and the button's foreground, while an image is given no
 * colour. The glyph and the label form a centred row inside a filled button of fixed size.
 */
#include "app/features/nopay/flow_c/gate/nopay_social_button.h"

#include <utility>

#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/widgets/asset_image.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {
constexpr ui::Color kDarkLabel{0xFF111111};
}  // namespace

ui::WidgetPtr NopaySocialButton::build(ui::BuildContext& context) const {
  const ui::Color ink = props.dark ? NopaySheetLook::white : kDarkLabel;
  ui::WidgetList row;
  // The image wins when both are set; with neither, the row holds just the label.
  if (props.image) {
    row.push_back(assetImage(context, *props.image, {.width = kGlyph, .height = kGlyph}));
  } else if (props.icon) {
    row.push_back(ui::Icon::create({.icon = *props.icon, .size = kGlyph, .color = ink}));
  }
  // Added only after a glyph. Without one, these 10 pixels would push the centred label 5 to the
  // right.
  if (!row.empty()) row.push_back(ui::SizedBox::create({.width = 10}));
  // Flexible limits the label to the room left in the row: beside a glyph that is at most 300 - 22
  // - 10 = 268 pixels, less the button's padding. A longer translation ends in an ellipsis.
  row.push_back(ui::Flexible::create({.child = ui::Text::create({.data = props.label,
                                                                 .style = nopaySheetFace(15, ink, ui::FontWeight::w700),
                                                                 .maxLines = 1,
                                                                 .overflow = ui::TextOverflow::ellipsis})}));
  // No corner radius: the toolkit draws a stadium.
  ui::ButtonStyle style{.backgroundColor = props.dark ? NopaySheetLook::surface : NopaySheetLook::white,
                        .foregroundColor = ink,
                        .minWidth = kWidth,
                        .minHeight = kHeight};
  // The light style leaves the border at the style's default.
  if (props.dark) style.borderColor = NopaySheetLook::border;
  return ui::Center::create({.child = ui::SizedBox::create(
                                 {.width = kWidth,
                                  .height = kHeight,
                                  .child = ui::FilledButton::create(
                                      {.onPressed = props.onTap,
                                       .style = style,
                                       .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                                 .mainAxisSize = ui::MainAxisSize::min,
                                                                 .children = std::move(row)})})})});
}

}  // namespace korvel::app
