#pragma once

// CustomClipper<T>: a shape to clip to, computed from the box's size (T is Rect, RRect or
// Path). Subclass it for ClipRect/ClipRRect/ClipOval/ClipPath:
//
//   class NotchClipper final : public CustomClipper<Path> {
//     Path getClip(Size size) const override { ... }
//     bool shouldReclip(const CustomClipper<Path>& old) const override { return false; }
//   };
//
// shouldReclip is asked when a new clipper replaces an old one: false keeps the shape
// computed before (the box is not even repainted).

#include <memory>

#include "platform/toolkit/ui/foundation/size.h"

namespace korvel::toolkit::ui {

template <class T>
class CustomClipper {
 public:
  virtual ~CustomClipper() = default;
  // The clip shape in the box's coordinates.
  virtual T getClip(Size size) const = 0;
  // Whether this clipper's shape may differ from `oldClipper`'s.
  virtual bool shouldReclip(const CustomClipper<T>& oldClipper) const = 0;
};

template <class T>
using CustomClipperRef = std::shared_ptr<const CustomClipper<T>>;

}  // namespace korvel::toolkit::ui
