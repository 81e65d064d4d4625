#pragma once

// The gift card's floating logo figure (key "gift-card-logo"): the product's logo, `size`
// high and tinted white, on a round glow that fades into the card's colour, in a box 1.2 ×
// `size` wide and 1.12 × `size` high. Over each cycle of `swim` (t from 0 to 1) the figure
// bobs up and down by 5 % of its size and rocks by up to 0.06 radians, the rocking a little
// ahead of the bobbing; it stands still where `swim` does.
//
//   detail::Jelly::create({.swim = controller, .size = 128, .colour = look.to})

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

struct JellyProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::AnimationPtr swim;
  double size = 128;
  toolkit::ui::Color colour;
};

class Jelly final : public toolkit::ui::PropsWidget<Jelly, toolkit::ui::StatelessWidget, JellyProps> {
 public:
  static constexpr const char* kKey = "gift-card-logo";
  // The figure's transform about its centre at animation value t.
  static toolkit::ui::Transform pose(double t, double size);

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
