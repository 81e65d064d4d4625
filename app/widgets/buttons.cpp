#include "app/widgets/buttons.h"

#include <cmath>
#include <optional>

#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/ui_diagnostics.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The action run after the press is recorded; the recording happens even without an action
// (the primary buttons are always enabled).
std::function<void()> recordingPress(const char* control, std::function<void()> action) {
  return [control, action = std::move(action)] {
    UiDiagnostics::recordActivation(control);
    if (action) action();
  };
}

ui::TextStyle labelStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{
      .color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::WidgetPtr plainTextButton(const PlainTextButtonProps& props, ui::TextStyle style, double ringRadius,
                              ui::ButtonStyle buttonStyle = {}) {
  buttonStyle.foregroundColor = style.color;
  return TvFocusRing::create({
      .borderRadius = ringRadius,
      .child = ui::TextButton::create({
          .onPressed = props.onPressed,
          .style = buttonStyle,
          .child = ui::Text::create({.data = props.label,
                                     .style = style,
                                     .maxLines = 1,
                                     .overflow = ui::TextOverflow::ellipsis}),
      }),
  });
}

}  // namespace

ui::WidgetPtr PrimaryTextButton::build(ui::BuildContext& context) const {
  const std::string label = upperCased(props.label, ui::Localizations::of(context).languageCode());
  return TvFocusRing::create({
      .borderRadius = props.height / 2,
      .child = ui::SizedBox::create({
          .width = props.width,
          .height = props.height,
          .child = ui::FilledButton::create({
              .onPressed = recordingPress(kControlName, props.onPressed),
              .style = {.backgroundColor = KorvelPalette::accentFace,
                        .foregroundColor = KorvelPalette::white,
                        .cornerRadius = props.height / 2,
                        // A full-width button (an infinite width) takes its width from the SizedBox.
                        .minWidth = std::isfinite(props.width) ? std::optional(props.width) : std::nullopt,
                        .minHeight = props.height},
              .child = ui::FittedBox::create({
                  .fit = ui::BoxFit::scaleDown,
                  .child = ui::Text::create({.data = label,
                                             .style = labelStyle(props.fontSize, KorvelPalette::white,
                                                                 ui::FontWeight::w700),
                                             .softWrap = false,
                                             .maxLines = 1}),
              }),
          }),
      }),
  });
}

ui::WidgetPtr PrimaryIconButton::build(ui::BuildContext& context) const {
  // The back control points towards the start of the page: to the right when it reads from
  // right to left.
  const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
  const ui::IconData icon = rtl && props.icon == ui::Icons::arrowBack ? AppIcons::arrowForward : props.icon;
  return TvFocusRing::create({
      .borderRadius = kRingRadius,
      .child = ui::IconButton::create({.icon = icon,
                                       .onPressed = recordingPress(kControlName, props.onPressed),
                                       .iconSize = 22,
                                       .size = 2 * kRingRadius,
                                       .color = KorvelPalette::white,
                                       .tooltip = props.tooltip,
                                       .semanticLabel = props.tooltip}),
  });
}

ui::WidgetPtr SecondaryTextButton::build(ui::BuildContext&) const {
  return plainTextButton(props, labelStyle(14, KorvelPalette::muted), kRingRadius);
}

ui::WidgetPtr TriplyTextButton::build(ui::BuildContext&) const {
  return plainTextButton(props, labelStyle(14, KorvelPalette::accent, ui::FontWeight::w700), kRingRadius);
}

ui::WidgetPtr UnderTextButton::build(ui::BuildContext&) const {
  ui::TextStyle style = labelStyle(12, KorvelPalette::muted);
  style.decoration = ui::TextDecoration::underline;
  return plainTextButton(props, style, kRingRadius,
                         {.padding = ui::EdgeInsets::symmetric({.horizontal = 4, .vertical = 2}),
                          .minWidth = 0,
                          .minHeight = 0});
}

}  // namespace korvel::app
