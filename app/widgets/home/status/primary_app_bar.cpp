/*
 * Puts a small gap, the leading widget or a spacer, and the actions in one row, then wraps it from
 * the inside out in side padding, a fixed height, the safe area and a single tap detector.
 */
#include "app/widgets/home/status/primary_app_bar.h"

#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PrimaryAppBar::build(ui::BuildContext&) const {
  ui::WidgetList row;
  row.push_back(ui::SizedBox::create({.width = 8}));
  // The actions keep their own width and the leading widget gets what is left; scaleDown shrinks
  // one that is too wide and leaves a narrower one at its size.
  if (props.leading) {
    row.push_back(ui::Flexible::create(
        {.child = ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart,
                                     .child = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown,
                                                                     .alignment = ui::AlignmentDirectional::centerStart,
                                                                     .child = props.leading})})}));
  } else {
    // The spacer takes the free width, so the actions stay at the end without a leading widget.
    row.push_back(ui::Spacer::create({}));
  }
  for (const ui::WidgetPtr& action : props.actions) row.push_back(action);
  // The detector is outside the safe area, so the top inset takes taps as well.
  return ui::GestureDetector::create(
      {.onTap = props.onTap,
       .behavior = ui::HitTestBehavior::translucent,
       .child = ui::SafeArea::create(
           {.bottom = false,
            .child = ui::SizedBox::create(
                {.height = kHeight,
                 .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                               .child = ui::Row::create({.children = std::move(row)})})})})});
}

}  // namespace korvel::app
