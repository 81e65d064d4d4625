/*
 * Builds the two buttons purely from their props. Neither widget keeps state, and both hand the
 * tap callback on unchanged, so the caller decides what a tap does. The primary action leaves its
 * look to the app's shared button and sets only its size and label size, while the quiet one is
 * put together here from a toolkit text button, an icon and a label.
 */
#include "app/features/autofix/page/look/autofix_actions.h"

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/widgets/buttons.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

ui::WidgetPtr PrimaryAction::build(ui::BuildContext&) const {
  // Narrower than 420 where the page is narrower: the button's box yields to its row.
  return ui::Center::create({.child = PrimaryTextButton::create({.label = props.label,
                                                                 .onPressed = props.onPressed,
                                                                 .width = kWidth,
                                                                 .height = kHeight,
                                                                 .fontSize = kLabelSize})});
}

// The row takes only the width of its icon, the 8-unit gap and its label. The label is flexible,
// so a long translation is held to the width that is left, wraps to a second line and then ends in
// an ellipsis instead of running out of the row.
ui::WidgetPtr QuietAction::build(ui::BuildContext&) const {
  return TvFocusRing::create(
      {.borderRadius = 18,
       .child = ui::TextButton::create(
           {.onPressed = props.onPressed,
            .style = {.foregroundColor = kBodyText},
            .child = ui::Row::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .children = {ui::Icon::create({.icon = props.icon, .size = 18, .color = kSecondaryText}),
                              ui::SizedBox::create({.width = 8}),
                              ui::Flexible::create({.child = ui::Text::create(
                                                        {.data = props.label,
                                                         .style = t(14, {.color = kBodyText,
                                                                         .weight = ui::FontWeight::w600}),
                                                         .maxLines = 2,
                                                         .overflow = ui::TextOverflow::ellipsis})})}})})});
}

}  // namespace korvel::app::autofix_page
