#pragma once

// Container: the common combination of layout and painting in one widget. From the inside
// out: the child aligned by `alignment`, padded by `padding` (plus the decoration's border
// width), filled with `color`, clipped to the decoration's shape (clipBehavior), decorated
// by `decoration` and then `foregroundDecoration`, held to `constraints` (width and height
// tighten them), spaced by `margin`, and painted through `transform` (about
// transformAlignment).
//
//   Container::create({.padding = EdgeInsets::all(16), .margin = EdgeInsets::only({.top = 8}),
//       .decoration = BoxDecoration{.color = Color(0xFF141C2B), .borderRadius = BorderRadius::circular(16)},
//       .child = content})
//   Container::create({.width = 48, .height = 48, .color = Color(0xFF3DDC84)})
//
// Without a child (and without tight constraints) it is as large as its parent allows, or
// zero in an unbounded direction; with `alignment` it is as large as allowed and places the
// child inside.

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct ContainerProps {
  KeyRef key;
  std::optional<AlignmentGeometry> alignment;
  std::optional<EdgeInsetsGeometry> padding;
  std::optional<Color> color;
  std::optional<BoxDecoration> decoration;
  std::optional<BoxDecoration> foregroundDecoration;
  std::optional<double> width;
  std::optional<double> height;
  std::optional<BoxConstraints> constraints;
  std::optional<EdgeInsetsGeometry> margin;
  std::optional<Transform> transform;
  std::optional<AlignmentGeometry> transformAlignment;
  // Clips the child to the decoration's shape (none: no clip).
  Clip clipBehavior = Clip::none;
  WidgetPtr child;
};

class Container final : public PropsWidget<Container, StatelessWidget, ContainerProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;

  // The constraints the container applies: `constraints` tightened by width and height.
  std::optional<BoxConstraints> effectiveConstraints() const;
};

}  // namespace korvel::toolkit::ui
