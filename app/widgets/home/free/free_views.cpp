/*
 * Builds the panel, chip, text and buttons of the free offers as plain functions of their props.
 * Both button kinds take the same props and get their inside from actionContent, which decides
 * between a wrapping label and a single shrinking line; they differ in colours, border and side
 * padding. FreeHomeContinueButton puts one of each in a row, both compact, and passes its
 * callbacks straight through to them.
 */
#include "app/widgets/home/free/free_views.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// One style for both button kinds, so a filled and an outlined label differ in colour only.
ui::TextStyle labelStyle(ui::Color color) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = 15,
                       .fontWeight = ui::FontWeight::w700};
}

// The label (scaled down to one line when compact), after the icon when there is one.
ui::WidgetPtr actionContent(const FreeActionProps& props, ui::Color textColor) {
  // Compact turns wrapping off and caps the label at one line, so it keeps its natural width for
  // the scaling below. Otherwise the line count is unlimited and a long label makes the button
  // taller.
  ui::WidgetPtr label = ui::Text::create({.data = props.label,
                                          .style = labelStyle(textColor),
                                          .textAlign = ui::TextAlign::center,
                                          .softWrap = !props.compact,
                                          .maxLines = props.compact ? std::optional(1) : std::nullopt});
  // scaleDown shrinks but never enlarges: a label 200 wide in a space of 150 is drawn at 0.75, one
  // 100 wide stays as it is.
  if (props.compact) label = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown, .child = std::move(label)});
  if (!props.icon) return label;
  // The row is only as wide as its content, which keeps icon and label together in the middle.
  // Flexible limits the label to what remains after 18 + 8 = 26, so a long one wraps or shrinks
  // instead of running past the edge.
  return ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                          .mainAxisSize = ui::MainAxisSize::min,
                          .children = {ui::Icon::create({.icon = *props.icon, .size = 18, .color = textColor}),
                                       ui::SizedBox::create({.width = 8}),
                                       ui::Flexible::create({.child = std::move(label)})}});
}

}  // namespace

// Sets no line limit, so long texts can wrap over as many lines as they need.
ui::WidgetPtr freeText(const std::string& value, double size, ui::Color color, ui::FontWeight weight) {
  return ui::Text::create({.data = value,
                           .style = ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = size, .fontWeight = weight}});
}

// The children are copied out of the props, which stay intact for another build.
ui::WidgetPtr FreePanel::build(ui::BuildContext&) const {
  ui::WidgetList children;
  for (const ui::WidgetPtr& child : props.children) {
    // A null child is dropped together with its gap, so a caller can pass null for a part that
    // doesn't apply without leaving a hole.
    if (!child) continue;
    children.push_back(child);
    // The last child gets a gap too, so the space below the content is 10 + 16 = 26 while above it
    // is 16. Two children give four column entries.
    children.push_back(ui::SizedBox::create({.height = kGap}));
  }
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(kInset)),
      .decoration = ui::BoxDecoration{.color = props.background.value_or(KorvelPalette::darkSurface),
                                      .border = ui::Border::all(ui::BorderSide{
                                          .color = KorvelPalette::white.withOpacity(0.12), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kRadius))},
      .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = std::move(children)}),
  });
}

// The background is the accent colour at 0.18 opacity, so whatever lies behind the chip shows
// through. The text is held to one line.
ui::WidgetPtr FreeChip::build(ui::BuildContext&) const {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 3})),
      .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(7))},
      .child = ui::Text::create({.data = props.text,
                                 .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                        .fontFamily = KorvelPalette::kFontFamily,
                                                        .fontSize = 11,
                                                        .fontWeight = ui::FontWeight::w600},
                                 .maxLines = 1}),
  });
}

// The ring radius is half the minimum height, 44 / 2 = 22, which gives round ends at that height.
// It stays 22 when a wrapped label makes the button taller. The given colour fills the background
// only; label and icon are white.
ui::WidgetPtr FreePrimaryAction::build(ui::BuildContext&) const {
  return TvFocusRing::create({
      .borderRadius = kMinHeight / 2,
      .child = ui::FilledButton::create({
          .onPressed = props.onPressed,
          .style = {.backgroundColor = props.color,
                    .foregroundColor = KorvelPalette::white,
                    .padding = ui::EdgeInsets::symmetric({.horizontal = props.compact ? 10.0 : 16.0}),
                    .minHeight = kMinHeight},
          .child = actionContent(props, KorvelPalette::white),
      }),
  });
}

// Takes its height and ring radius from FreePrimaryAction, so the two kinds line up side by side
// and a change there reaches both.
ui::WidgetPtr FreeOutlineAction::build(ui::BuildContext&) const {
  return TvFocusRing::create({
      .borderRadius = FreePrimaryAction::kMinHeight / 2,
      .child = ui::OutlinedButton::create({
          .onPressed = props.onPressed,
          .style = {.foregroundColor = props.color,
                    .borderColor = props.color.withOpacity(0.5),
                    .padding = ui::EdgeInsets::symmetric({.horizontal = props.compact ? 10.0 : 14.0}),
                    .minHeight = FreePrimaryAction::kMinHeight},
          .child = actionContent(props, props.color),
      }),
  });
}

ui::WidgetPtr FreeHomeContinueButton::build(ui::BuildContext& context) const {
  const auto& texts = ui::Localizations::of(context);
  // Expanded splits the width evenly whatever the label lengths: in a row 348 wide each button
  // gets (348 - 8) / 2 = 170, of which the compact padding leaves 150 for the label. The height is
  // fixed, so both buttons must stay compact; a wrapped label could outgrow 44.
  auto sized = [](ui::WidgetPtr button) {
    return ui::Expanded::create({.child = ui::SizedBox::create({.height = FreePrimaryAction::kMinHeight,
                                                                 .child = std::move(button)})});
  };
  return ui::Row::create({.children = {
                              sized(FreePrimaryAction::create({.key = ui::ValueKey<std::string>::make(kSharedKey),
                                                               .label = texts.tr("free_home_ended_cta"),
                                                               .onPressed = props.onShared,
                                                               .color = KorvelPalette::accentFace,
                                                               .compact = true})),
                              ui::SizedBox::create({.width = 8}),
                              sized(FreeOutlineAction::create({.key = ui::ValueKey<std::string>::make(kPersonalKey),
                                                               .label = texts.tr("free_action_try_personal"),
                                                               .onPressed = props.onPersonal,
                                                               .color = KorvelPalette::caption,
                                                               .compact = true})),
                          }});
}

}  // namespace korvel::app
