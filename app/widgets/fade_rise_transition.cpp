/*
 * Maps one animation value to both an opacity and a vertical shift measured in child heights.
 */
#include "app/widgets/fade_rise_transition.h"

#include <utility>

#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::function<ui::WidgetPtr(ui::WidgetPtr, double)> fadeRiseTransition(double rise) {
  // With rise 0.04, value 0.25 gives opacity 0.25 and shift 0.04 * 0.75 = 0.03.
  return [rise](ui::WidgetPtr child, double value) {
    return ui::Opacity::create(
        {.opacity = value,
         .child = ui::FractionalTranslation::create(
             {.translation = ui::Offset(0, rise * (1 - value)), .child = std::move(child)})});
  };
}

}  // namespace korvel::app
