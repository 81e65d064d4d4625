#include "platform/toolkit/ui/rendering/layout/single_child/render_constrained_box.h"

#include <sstream>

namespace korvel::toolkit::ui {

RenderConstrainedBox::RenderConstrainedBox(BoxConstraints additionalConstraints) : _additional(additionalConstraints) {}

void RenderConstrainedBox::setAdditionalConstraints(const BoxConstraints& constraints) {
  if (constraints == _additional) return;
  _additional = constraints;
  markNeedsLayout();
}

void RenderConstrainedBox::performLayout() {
  const BoxConstraints enforced = _additional.enforce(constraints());
  if (child() != nullptr) {
    child()->layout(enforced, true);
    setSize(child()->size());
  } else {
    setSize(enforced.constrain(Size::zero()));
  }
}

Size RenderConstrainedBox::computeDryLayout(const BoxConstraints& constraints) const {
  const BoxConstraints enforced = _additional.enforce(constraints);
  return child() != nullptr ? child()->getDryLayout(enforced) : enforced.constrain(Size::zero());
}

// A side fixed by the additional constraints is its intrinsic size; otherwise the child's,
// clamped into the additional range.
double RenderConstrainedBox::computeMinIntrinsicWidth(double height) const {
  if (_additional.hasBoundedWidth() && _additional.hasTightWidth()) return _additional.minWidth;
  return _additional.constrainWidth(RenderProxyBox::computeMinIntrinsicWidth(height));
}
double RenderConstrainedBox::computeMaxIntrinsicWidth(double height) const {
  if (_additional.hasBoundedWidth() && _additional.hasTightWidth()) return _additional.minWidth;
  return _additional.constrainWidth(RenderProxyBox::computeMaxIntrinsicWidth(height));
}
double RenderConstrainedBox::computeMinIntrinsicHeight(double width) const {
  if (_additional.hasBoundedHeight() && _additional.hasTightHeight()) return _additional.minHeight;
  return _additional.constrainHeight(RenderProxyBox::computeMinIntrinsicHeight(width));
}
double RenderConstrainedBox::computeMaxIntrinsicHeight(double width) const {
  if (_additional.hasBoundedHeight() && _additional.hasTightHeight()) return _additional.minHeight;
  return _additional.constrainHeight(RenderProxyBox::computeMaxIntrinsicHeight(width));
}

std::string RenderConstrainedBox::debugDescribeProperties() const {
  std::ostringstream out;
  out << RenderProxyBox::debugDescribeProperties() << " additional=" << _additional;
  return out.str();
}

}  // namespace korvel::toolkit::ui
