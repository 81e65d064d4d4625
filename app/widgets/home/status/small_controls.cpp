/*
 * Builds two stateless controls whose look follows from their props alone. For the pill, the
 * presence of onPressed settles the gesture detector, the fading and the semantics together, so
 * switching it on or off takes no more than new props.
 */
#include "app/widgets/home/status/small_controls.h"

#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The box fixes the square in the layout, and the indicator gets the same size for its drawing.
ui::WidgetPtr TintedSpinner::build(ui::BuildContext&) const {
  return ui::SizedBox::square(
      props.size, ui::CircularProgressIndicator::create({.color = props.color,
                                                         .backgroundColor = props.color.withOpacity(0.18),
                                                         .strokeWidth = props.strokeWidth,
                                                         .size = props.size}));
}

ui::WidgetPtr PrimaryPill::build(ui::BuildContext&) const {
  // An empty std::function converts to false, so a missing callback is the disabled state.
  const bool enabled = static_cast<bool>(props.onPressed);
  // The factors of 1 keep the centre as small as the caption, so the minimum size decides for
  // short captions: a caption 60 wide needs 60 + 56 = 116 and gets 140, one 100 wide gets 156.
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 28}),
       .decoration = ui::BoxDecoration{.borderRadius = ui::BorderRadius::circular(20),
                                       .gradient = ui::LinearGradient{.begin = ui::AlignmentDirectional::centerStart,
                                                                      .end = ui::AlignmentDirectional::centerEnd,
                                                                      .colors = {kStart, kEnd}}},
       .constraints = ui::BoxConstraints{.minWidth = 140, .minHeight = 40},
       .child = ui::Center::create(
           {.widthFactor = 1,
            .heightFactor = 1,
            .child = ui::Text::create(
                {.data = props.caption, .style = statusTextStyle(ui::Color(0xFFFFFFFF), 15, ui::FontWeight::bold)})})});
  // A disabled face has no detector at all and is drawn at half opacity.
  if (enabled) {
    face = ui::GestureDetector::create({.onTap = props.onPressed, .behavior = ui::HitTestBehavior::opaque, .child = std::move(face)});
  } else {
    face = ui::Opacity::create({.opacity = 0.5, .child = std::move(face)});
  }
  // The outer node carries the caption and the action, so the inner text is excluded to keep it
  // from being announced twice.
  return ui::Semantics::create({.container = true,
                                .label = props.caption,
                                .button = true,
                                .enabled = enabled,
                                .onTap = props.onPressed,
                                .child = ui::ExcludeSemantics::create(
                                    {.child = TvFocusRing::create({.borderRadius = 20, .child = std::move(face)})})});
}

}  // namespace korvel::app
