#include "platform/toolkit/ui/rendering/layout/multi_child/render_list_body.h"

#include <algorithm>

namespace korvel::toolkit::ui {

void RenderListBody::setMainAxis(Axis axis) {
  if (axis == _mainAxis) return;
  _mainAxis = axis;
  markNeedsLayout();
}

void RenderListBody::setReverse(bool reverse) {
  if (reverse == _reverse) return;
  _reverse = reverse;
  markNeedsLayout();
}

BoxConstraints RenderListBody::childConstraints(const BoxConstraints& c) const {
  // An unbounded cross axis cannot be filled: the children then take their own width.
  if (_mainAxis == Axis::vertical) {
    return c.hasBoundedWidth() ? BoxConstraints{c.maxWidth, c.maxWidth, 0, BoxConstraints::kInfinity}
                               : BoxConstraints{0, BoxConstraints::kInfinity, 0, BoxConstraints::kInfinity};
  }
  return c.hasBoundedHeight() ? BoxConstraints{0, BoxConstraints::kInfinity, c.maxHeight, c.maxHeight}
                              : BoxConstraints{0, BoxConstraints::kInfinity, 0, BoxConstraints::kInfinity};
}

void RenderListBody::performLayout() {
  const BoxConstraints inner = childConstraints(constraints());
  const bool vertical = _mainAxis == Axis::vertical;
  double main = 0;
  double cross = 0;
  for (const auto& child : children()) {
    child->layout(inner, /*parentUsesSize=*/true);
    main += vertical ? child->size().height : child->size().width;
    cross = std::max(cross, vertical ? child->size().width : child->size().height);
  }
  const Size s = constraints().constrain(vertical ? Size(cross, main) : Size(main, cross));
  setSize(s);
  const double extent = vertical ? s.height : s.width;
  double position = _reverse ? extent : 0;
  for (const auto& child : children()) {
    const double m = vertical ? child->size().height : child->size().width;
    if (_reverse) position -= m;
    setOffsetOf(*child, vertical ? Offset(0, position) : Offset(position, 0));
    if (!_reverse) position += m;
  }
}

Size RenderListBody::computeDryLayout(const BoxConstraints& constraints) const {
  const BoxConstraints inner = childConstraints(constraints);
  const bool vertical = _mainAxis == Axis::vertical;
  double main = 0;
  double cross = 0;
  for (const auto& child : children()) {
    const Size s = child->getDryLayout(inner);
    main += vertical ? s.height : s.width;
    cross = std::max(cross, vertical ? s.width : s.height);
  }
  return constraints.constrain(vertical ? Size(cross, main) : Size(main, cross));
}

double RenderListBody::sumOrMax(bool alongMain, const std::function<double(const RenderBox&)>& measure) const {
  double r = 0;
  for (const auto& child : children()) r = alongMain ? r + measure(*child) : std::max(r, measure(*child));
  return r;
}

double RenderListBody::computeMinIntrinsicWidth(double height) const {
  return sumOrMax(_mainAxis == Axis::horizontal, [&](const RenderBox& c) { return c.getMinIntrinsicWidth(height); });
}
double RenderListBody::computeMaxIntrinsicWidth(double height) const {
  return sumOrMax(_mainAxis == Axis::horizontal, [&](const RenderBox& c) { return c.getMaxIntrinsicWidth(height); });
}
double RenderListBody::computeMinIntrinsicHeight(double width) const {
  return sumOrMax(_mainAxis == Axis::vertical, [&](const RenderBox& c) { return c.getMinIntrinsicHeight(width); });
}
double RenderListBody::computeMaxIntrinsicHeight(double width) const {
  return sumOrMax(_mainAxis == Axis::vertical, [&](const RenderBox& c) { return c.getMaxIntrinsicHeight(width); });
}

std::optional<double> RenderListBody::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return defaultComputeDistanceToFirstActualBaseline(baseline);
}

}  // namespace korvel::toolkit::ui
