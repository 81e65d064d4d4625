/*
 * Wraps a widget in a tween that carries its scale from the given start to full size.
 */
#include "app/features/autofix/page/look/autofix_scale_in.h"

#include <chrono>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/animation/implicit/tween_animation_builder.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

ui::WidgetPtr scaleIn(double from, ui::WidgetPtr child) {
  return ui::TweenAnimationBuilder<double>::create(
      {.tween = ui::Tween<double>(from, 1.0),
       .duration = std::chrono::milliseconds(kScaleInMs),
       .curve = ui::Curves::easeOutBack,
       .builder = [](ui::BuildContext&, const double& scale, const ui::WidgetPtr& icon) -> ui::WidgetPtr {
         // The child is built once and handed back on each frame, so a frame rebuilds just the
         // transform; the curve passes 1 before it settles there.
         return ui::TransformBox::scale({.scale = scale, .child = icon});
       },
       .child = std::move(child)});
}

}  // namespace korvel::app::autofix_page
