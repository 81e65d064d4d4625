/*
 * Builds the button in two looks, chosen by whether an action was given, and wraps the face in the
 * shared pressable, which gets the action and the ring's radius.
 */
#include "app/features/pair_entry/pair_entry_pill_button.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PairEntryPillButton::build(ui::BuildContext&) const {
  const bool enabled = static_cast<bool>(props.onPressed);
  // Half the height makes the ends semicircles: 44 gives 22. The ring below takes the same radius
  // so that it follows the face's outline.
  const double radius = props.height / 2;
  ui::BoxDecoration decoration{.borderRadius = ui::BorderRadius::circular(radius)};
  if (enabled) {
    decoration.gradient = ui::LinearGradient{.colors = {KorvelPalette::accent, KorvelPalette::accentFace}};
  } else {
    decoration.color = KorvelPalette::darkSurface;
    decoration.border = ui::Border::all({.color = ui::Color(0x33FFFFFF)});
  }
  // The infinite width makes the face fill what its parent allows, so the parent has to bound it.
  // The label's size follows the height: 44 and above gives 16, anything lower 14.
  ui::WidgetPtr face = ui::Container::create(
      {.alignment = ui::Alignment::center,
       .padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
       .decoration = decoration,
       .width = ui::BoxConstraints::kInfinity,
       .height = props.height,
       .child = ui::Text::create({.data = props.label,
                                  .style = ui::TextStyle{.color = enabled ? KorvelPalette::white : KorvelPalette::dimCaption,
                                                         .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                         .fontSize = props.height >= 44 ? 16 : 14,
                                                         .fontWeight = ui::FontWeight::w700},
                                  .textAlign = ui::TextAlign::center,
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis})});
  // The action is passed on even when it is empty.
  return pressable({.onPressed = props.onPressed, .ringRadius = radius}, std::move(face));
}

}  // namespace korvel::app
