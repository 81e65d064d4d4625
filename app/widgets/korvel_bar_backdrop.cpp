#include "app/widgets/korvel_bar_backdrop.h"

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_bar_slice.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr KorvelBarBackdrop::build(ui::BuildContext&) const {
  const double blur = TvDevice::isOn() ? 0 : 12;
  ui::WidgetPtr veil = ui::BackdropFilter::create({
      .sigmaX = blur,
      .sigmaY = blur,
      .enabled = blur > 0,
      .child = ui::SizedBox::expand(ui::ColoredBox::create({.color = ui::Color(0x33101826)})),
  });
  return ui::Stack::create({
      .fit = ui::StackFit::expand,
      .children = {KorvelBarSlice::create({.color = props.backdropColor}),
                   ui::AnimatedOpacity::create({.opacity = props.scrolledUnder ? 1.0 : 0.0,
                                                .duration = std::chrono::milliseconds(200),
                                                .child = std::move(veil)})},
  });
}

}  // namespace korvel::app
