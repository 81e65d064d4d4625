/*
 * Puts the glow and the tinted logo together once per build, then hands that finished figure to an
 * animation builder that only wraps it in a new transform for each value of the swim animation.
 * The transform comes from the value and the size alone, so nothing is remembered between frames.
 */
#include "app/features/gifts/card/gift_card_logo.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "app/features/gifts/card/gift_card_view.h"
#include "app/widgets/asset_image.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

// Both sines make a whole turn while t goes from 0 to 1, so the last pose equals the first and a
// repeat shows no jump. At size 128 and t = 0.25 the shift is -6.4 and the angle about 0.042.
ui::Transform Jelly::pose(double t, double size) {
  const double phase = 2 * std::numbers::pi * t;
  // Up is negative on screen.
  return ui::Transform::translation(0, -std::sin(phase) * size * 0.05) * ui::Transform::rotation(std::sin(phase + 0.8) * 0.06);
}

ui::WidgetPtr Jelly::build(ui::BuildContext& context) const {
  constexpr ui::Color kWhite{0xFFFFFFFF};
  const double size = props.size;
  ui::WidgetPtr figure = ui::Stack::create(
      {.alignment = ui::Alignment::center,
       .children = {ui::Container::create({.decoration = ui::BoxDecoration{.gradient = ui::RadialGradient{.colors = {kWhite.withOpacity(0.28),
                                                                                                            props.colour.withOpacity(0)}},
                                                                         .shape = ui::BoxShape::circle},
                                           .width = 0.9 * size,
                                           .height = 0.9 * size}),
                    assetImage(context, GiftCardView::kLogoAsset, {.height = size, .color = kWhite.withOpacity(0.95)})}});
  // At size 128 the bob reaches 6.4 each way, 140.8 in all with the logo, within the box's fixed
  // height of 143.36.
  return ui::SizedBox::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .width = 1.2 * size,
       .height = 1.12 * size,
       .child = ui::AnimationBuilder::create(
           {.animation = props.swim,
            .builder = [size](ui::BuildContext&, double t, const ui::WidgetPtr& child) -> ui::WidgetPtr {
              // The size is captured by value because this runs after build has returned.
              return ui::TransformBox::create({.transform = pose(t, size), .alignment = ui::Alignment::center, .child = child});
            },
            .child = std::move(figure)})});
}

}  // namespace korvel::app::detail
