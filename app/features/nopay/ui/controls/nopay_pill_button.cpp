/*
 * Builds the button from the inside out: the text, then the gradient face, then the focus ring
 * around both. The pill keeps no state and handles no input itself; taps, keys, focus and the
 * border all belong to NopayFocusRing.
 */
#include "app/features/nopay/ui/controls/nopay_pill_button.h"

#include "app/features/nopay/ui/controls/nopay_focus_ring.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr NopayPillButton::build(ui::BuildContext&) const {
  // The limit of one line keeps a long label from wrapping and making the pill taller.
  ui::WidgetPtr label = ui::Text::create({.data = props.label,
                                          .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                 .fontFamily = KorvelPalette::kFontFamily,
                                                                 .fontSize = 15,
                                                                 .fontWeight = ui::FontWeight::w700},
                                          .textAlign = ui::TextAlign::center,
                                          .maxLines = 1});
  // Factors of 1.0 make Center take the label's own size instead of filling the space offered, so
  // past the minimum the pill grows with its text: a label 130 wide needs 130 + 2 * 20 = 170.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 10}),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadius::circular(kRadius),
                                       .gradient = ui::LinearGradient{.colors = {KorvelPalette::accent,
                                                                                 KorvelPalette::accentFace}}},
       .constraints = ui::BoxConstraints{.minWidth = kMinWidth, .minHeight = kMinHeight},
       .child = ui::Center::create({.widthFactor = 1.0, .heightFactor = 1.0, .child = std::move(label)})});
  // The ring gets the same radius as the face, so the border follows the pill's corners. An empty
  // onTap passes straight through and disables the ring.
  return NopayFocusRing::create({.key = ui::ValueKey<std::string>::make(kKey),
                                 .onTap = props.onTap,
                                 .borderRadius = kRadius,
                                 .autofocus = props.autofocus,
                                 .child = std::move(face)});
}

}  // namespace korvel::app
