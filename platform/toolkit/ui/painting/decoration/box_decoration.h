#pragma once

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/decoration/border.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/painting/decoration/box_shadow.h"
#include "platform/toolkit/ui/painting/decoration/box_shape.h"
#include "platform/toolkit/ui/painting/decoration/decoration_image.h"
#include "platform/toolkit/ui/painting/gradient.h"

#include <optional>
#include <vector>

namespace korvel::toolkit::ui {

// How to paint a box: shadows, then the fill (the gradient, else the colour), then the
// image, then the border, all in the box's shape. borderRadius applies to rectangles only.
//   BoxDecoration{.color = Color(0x1A3DDC84), .shape = BoxShape::circle,
//                 .boxShadow = {{.color = Color(0x613DDC84), .blurRadius = 40, .spreadRadius = 4}}}
struct BoxDecoration {
  std::optional<Color> color;
  std::optional<DecorationImage> image;
  std::optional<Border> border;
  std::optional<BorderRadiusGeometry> borderRadius;
  std::vector<BoxShadow> boxShadow;
  std::optional<Gradient> gradient;
  BoxShape shape = BoxShape::rectangle;

  // The room the border takes (what a decorated box pads its child by).
  EdgeInsets padding() const { return border ? border->dimensions() : EdgeInsets(); }
  // Whether a point (box coordinates) lies inside the decorated shape.
  bool hitTest(Size size, Offset position, TextDirection direction = TextDirection::ltr) const;
  // Whether painting it needs an image to be loaded.
  bool hasImage() const { return image && image->image; }

  bool operator==(const BoxDecoration&) const = default;

  // Interpolates every part; shapes switch half-way, colours, gradients, shadows, radii and
  // borders blend.
  static BoxDecoration lerp(const BoxDecoration& a, const BoxDecoration& b, double t);
};

}  // namespace korvel::toolkit::ui
