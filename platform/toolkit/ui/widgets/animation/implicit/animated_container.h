#pragma once

// AnimatedContainer: a box of optional margin, size, constraints, decoration (or colour),
// padding and child alignment, each animating to its new value (implicit_animations.h).
//
//   AnimatedContainer::create({.width = open ? 320.0 : 120.0,
//                              .color = open ? Color(0xFF3DDC84) : Color(0xFF202020),
//                              .duration = 300ms, .curve = Curves::easeInOut,
//                              .child = label});
//
// Outermost first it is: margin, constraints (tightened by width and height), decoration
// (`color` paints a plain fill when no decoration is given), padding, alignment, child.
// An unset property is not drawn at all; one that turns from unset to set (or back) jumps.
// Without a child and without an alignment it takes the largest size its constraints allow
// when they are bounded (so a coloured box fills its slot), else the smallest.

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/widgets/animation/implicit/implicit_animations.h"

namespace korvel::toolkit::ui {

struct AnimatedContainerProps {
  KeyRef key;
  std::optional<AlignmentGeometry> alignment;
  std::optional<EdgeInsetsGeometry> padding;
  std::optional<Color> color;
  std::optional<BoxDecoration> decoration;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<BoxConstraints> constraints;
  std::optional<EdgeInsetsGeometry> margin;
  Duration duration = kDefaultImplicitDuration;
  CurvePtr curve = Curves::linear;
  std::function<void()> onEnd;
  WidgetPtr child;
};

class AnimatedContainer final : public PropsWidget<AnimatedContainer, StatefulWidget, AnimatedContainerProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

}  // namespace korvel::toolkit::ui
