/*
 * Builds the frame and the buttons for cards on the checkout page. Both functions are stateless:
 * they take ownership of what they are given and return a new widget, and the caller places the
 * buttons among the card's children.
 */
#include "app/widgets/checkout/page_parts/checkout_card.h"

#include <limits>
#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The column is as high as its children need, while stretching makes them as wide as the card
// inside its padding.
ui::WidgetPtr checkoutCard(ui::KeyRef key, ui::WidgetList children) {
  return ui::Container::create(
      {.key = std::move(key),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.3)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

// The look decides two things that must agree: the colours set in the style and the button class
// that draws them.
ui::WidgetPtr checkoutCardButton(ui::KeyRef key, std::string label, std::function<void()> onPressed, CardButtonLook look) {
  ui::ButtonStyle style{.cornerRadius = 12,
                        .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12}),
                        .minWidth = 0,
                        .minHeight = 46};
  ui::Color text = KorvelPalette::white;
  if (look == CardButtonLook::filled) {
    style.backgroundColor = KorvelPalette::accentFace;
    style.foregroundColor = KorvelPalette::white;
  } else {
    // An accent button uses one colour for label and border; an outlined one pairs a white label
    // with a muted blue border.
    text = look == CardButtonLook::accent ? KorvelPalette::accent : KorvelPalette::white;
    style.foregroundColor = text;
    style.borderColor = look == CardButtonLook::accent ? KorvelPalette::accent : KorvelPalette::mutedBlue;
  }
  ui::ButtonProps props{.key = std::move(key),
                        .onPressed = std::move(onPressed),
                        .style = style,
                        .child = ui::Text::create({.data = std::move(label),
                                                   .style = partText(text, 15, ui::FontWeight::w600),
                                                   .textAlign = ui::TextAlign::center})};
  // The casts give both branches the same type, which the conditional needs. Just one branch runs,
  // so props is moved from once.
  ui::WidgetPtr button = look == CardButtonLook::filled ? ui::WidgetPtr(ui::FilledButton::create(std::move(props)))
                                                        : ui::WidgetPtr(ui::OutlinedButton::create(std::move(props)));
  // An infinite width asks for as much as the parent allows, so the button fills the card whatever
  // its label's length.
  return ui::SizedBox::create({.width = std::numeric_limits<double>::infinity(), .child = std::move(button)});
}

}  // namespace korvel::app
