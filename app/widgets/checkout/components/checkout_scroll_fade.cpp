/*
 * Draws the fade as a single gradient box that ignores pointers, with no state and nothing read
 * from the context.
 */
#include "app/widgets/checkout/components/checkout_scroll_fade.h"

#include <limits>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr CheckoutScrollFade::build(ui::BuildContext& context) const {
  (void)context;
  // The upper colour is the page background at zero opacity, so only the opacity changes down the
  // band and no other hue shows. The infinite width means all that the parent allows, so the
  // parent has to bound it.
  return ui::IgnorePointer::create(
      {.child = ui::Container::create(
           {.decoration = ui::BoxDecoration{.gradient = ui::Gradient(ui::LinearGradient{
                                                .begin = ui::Alignment::topCenter,
                                                .end = ui::Alignment::bottomCenter,
                                                .colors = {KorvelPalette::base.withOpacity(0), KorvelPalette::base}})},
            .width = std::numeric_limits<double>::infinity(),
            .height = kHeight})});
}

}  // namespace korvel::app
