/*
 * Builds the shared auth widgets from toolkit parts and holds no state of its own: what each one
 * shows follows from its arguments or props. The free functions wrap or colour what the caller
 * hands in, and the button's build lays out a fixed-size face and then wraps it for input. Callers
 * keep the busy flag and the error text, and get presses back through the callbacks they pass.
 */
#include "app/widgets/auth/auth_controls.h"

#include <utility>

#include "app/widgets/asset_image.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr dimmedWhileBusy(bool busy, ui::WidgetPtr child) {
  // Both wrappers are there whether busy or not, so the tree keeps its shape when the flag flips
  // and only the two values change.
  return ui::IgnorePointer::create(
      {.ignoring = busy, .child = ui::Opacity::create({.opacity = busy ? 0.5 : 1.0, .child = std::move(child)})});
}

ui::WidgetPtr authErrorText(const std::string& text, ui::KeyRef key) {
  // The text is not tested for being empty: a caller that wants no line must leave the widget out.
  return BodySimpleText::create({.key = std::move(key), .text = text, .color = ui::Colors::redAccent});
}

ui::WidgetPtr authLinkRow(const std::string& question, const std::string& link, std::function<void()> onPressed,
                          ui::KeyRef linkKey) {
  // A wrap, not a row: when a long translation does not fit beside the link, the link moves to the
  // next line instead of overflowing.
  return ui::Wrap::create({
      .alignment = ui::WrapAlignment::center,
      .spacing = 4,
      .crossAxisAlignment = ui::WrapCrossAlignment::center,
      .children = {BodySimpleText::create({.text = question, .color = KorvelPalette::muted}),
                   TriplyTextButton::create({.key = std::move(linkKey), .label = link, .onPressed = std::move(onPressed)})},
  });
}

ui::WidgetPtr ContinueWithGoogleButton::build(ui::BuildContext& context) const {
  const std::string label = ui::Localizations::of(context).tr("continue_with_google");
  // The width is fixed, so a long translation has to give way: 320 less 36 of padding, 20 of logo
  // and 12 of gap leaves 252 for the label, which is cut with an ellipsis beyond that.
  ui::WidgetPtr face = ui::Container::create({
      .padding = ui::EdgeInsets::symmetric({.horizontal = 18}),
      .decoration = ui::BoxDecoration{.color = ui::Color(0xFFFFFFFF), .borderRadius = ui::BorderRadius::circular(kHeight / 2)},
      .width = kWidth,
      .height = kHeight,
      .child = ui::Row::create({
          .mainAxisAlignment = ui::MainAxisAlignment::center,
          .children = {assetImage(context, kLogoAsset, {.width = 20, .height = 20}),
                       ui::SizedBox::create({.width = 12}),
                       ui::Flexible::create({.child = ui::Text::create(
                                                 {.data = label,
                                                  .style = ui::TextStyle{.color = ui::Color(0xFF1F1F1F),
                                                                         .fontFamily = KorvelPalette::kFontFamily,
                                                                         .fontSize = 15,
                                                                         .fontWeight = ui::FontWeight::w600},
                                                  .maxLines = 1,
                                                  .overflow = ui::TextOverflow::ellipsis})})},
      }),
  });
  // The same callback serves the focus wrapper and the pointer detector. It is copied, not moved,
  // because build is const and may run again. The radius repeats that of the face so both outlines
  // agree.
  return TvFocusable::create({
      .onTap = props.onPressed,
      .borderRadius = kHeight / 2,
      .semanticLabel = label,
      .child = ui::MouseRegion::create({
          .cursor = ui::MouseCursor::click,
          .child = ui::GestureDetector::create({.onTap = props.onPressed, .child = std::move(face)}),
      }),
  });
}

}  // namespace korvel::app
