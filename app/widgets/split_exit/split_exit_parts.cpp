/*
 * Draws the shared pieces of the split-exit views from one palette. The widgets keep no state:
 * their look follows from their props, and for PillButton both the fill and the label colour hinge
 * on whether onPressed is set. Sizes come from the callers or from class constants, and the
 * caller's callback is handed on to the pressable part.
 */
#include "app/widgets/split_exit/split_exit_parts.h"

#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

ui::WidgetPtr RoundIcon::build(ui::BuildContext&) const {
  return ui::Container::create({
      .decoration = ui::BoxDecoration{.color = SplitExitPalette::amber.withOpacity(0.16), .shape = ui::BoxShape::circle},
      .width = kSide,
      .height = kSide,
      .child = ui::Center::create(
          {.child = ui::Icon::create({.icon = props.icon, .size = kIconSize, .color = SplitExitPalette::amber})}),
  });
}

ui::KeyRef CloseButton::dismissKey() {
  // Built on the first call and shared afterwards, so code that looks for the button can use the
  // same key object as build does.
  static const ui::KeyRef key = ui::ValueKey<std::string>::make("split-exit-dismiss");
  return key;
}

ui::WidgetPtr CloseButton::build(ui::BuildContext&) const {
  // The inner card button gets the fixed key, whichever key the caller gave in props.
  return CardCloseButton::create({.key = dismissKey(), .onPressed = props.onPressed, .side = props.size});
}

ui::Color PillButton::labelColour() const {
  // Only the action counts here, not primary: a primary button without one gets the grey label on
  // the dark fill.
  return props.onPressed ? KorvelPalette::white : SplitExitPalette::inert;
}

ui::WidgetPtr PillButton::build(ui::BuildContext&) const {
  // Half the height rounds the ends fully, 22 for a height of 44. The focus ring gets the same
  // radius so that it follows the pill's outline.
  const double radius = props.height / 2;
  ui::BoxDecoration look{.borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(radius))};
  if (filledWithGradient()) {
    look.gradient = ui::LinearGradient{.begin = ui::Alignment::centerLeft, .end = ui::Alignment::centerRight,
                                       .colors = {SplitExitPalette::gradientStart, SplitExitPalette::gradientEnd}};
  } else {
    look.color = SplitExitPalette::darkFill;
    look.border = ui::Border::all(ui::BorderSide{.color = SplitExitPalette::darkBorder, .width = 1});
  }
  // An infinite width asks for all the room the parent gives, so the parent has to bound it;
  // SplitExitDownCard does so with a box of 180.
  ui::WidgetPtr face = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16})),
      .decoration = look,
      .width = ui::BoxConstraints::kInfinity,
      .height = props.height,
      .child = ui::Center::create({.child = ui::Text::create({.data = props.label,
                                                               .style = ui::TextStyle{.color = labelColour(),
                                                                                      .fontFamily = KorvelPalette::kFontFamily,
                                                                                      .fontSize = kLabelSize,
                                                                                      .fontWeight = ui::FontWeight::w700},
                                                               .textAlign = ui::TextAlign::center,
                                                               .maxLines = 1,
                                                               .overflow = ui::TextOverflow::ellipsis})}),
  });
  return pressable({.onPressed = props.onPressed, .ringRadius = radius}, std::move(face));
}

ui::WidgetPtr splitExitText(std::string text, double size, ui::Color colour, ui::FontWeight weight,
                            std::optional<int> maxLines, double height) {
  ui::TextStyle style{.color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
  // The default of 0 stands for no line height of its own: the field stays unset rather than
  // holding 0.
  if (height > 0) style.height = height;
  // The ellipsis is set only together with a line limit; without one the text wraps onto as many
  // lines as it needs.
  return ui::Text::create({.data = std::move(text),
                           .style = style,
                           .maxLines = maxLines,
                           .overflow = maxLines ? std::optional<ui::TextOverflow>(ui::TextOverflow::ellipsis)
                                                : std::nullopt});
}

}  // namespace korvel::app::detail
