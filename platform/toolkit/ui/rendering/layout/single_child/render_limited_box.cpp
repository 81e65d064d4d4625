#include "platform/toolkit/ui/rendering/layout/single_child/render_limited_box.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

RenderLimitedBox::RenderLimitedBox(double maxWidth, double maxHeight) : _maxWidth(maxWidth), _maxHeight(maxHeight) {
  if (!(maxWidth >= 0) || !(maxHeight >= 0)) throw std::invalid_argument("limits must be non-negative");
}

void RenderLimitedBox::setMaxWidth(double value) {
  if (value == _maxWidth) return;
  if (!(value >= 0)) throw std::invalid_argument("limits must be non-negative");
  _maxWidth = value;
  markNeedsLayout();
}

void RenderLimitedBox::setMaxHeight(double value) {
  if (value == _maxHeight) return;
  if (!(value >= 0)) throw std::invalid_argument("limits must be non-negative");
  _maxHeight = value;
  markNeedsLayout();
}

BoxConstraints RenderLimitedBox::limit(const BoxConstraints& constraints) const {
  return {constraints.minWidth, constraints.hasBoundedWidth() ? constraints.maxWidth : constraints.constrainWidth(_maxWidth),
          constraints.minHeight,
          constraints.hasBoundedHeight() ? constraints.maxHeight : constraints.constrainHeight(_maxHeight)};
}

void RenderLimitedBox::performLayout() {
  if (child() != nullptr) {
    child()->layout(limit(constraints()), true);
    setSize(constraints().constrain(child()->size()));
  } else {
    setSize(limit(constraints()).constrain(Size::zero()));
  }
}

Size RenderLimitedBox::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() != nullptr) return constraints.constrain(child()->getDryLayout(limit(constraints)));
  return limit(constraints).constrain(Size::zero());
}

}  // namespace korvel::toolkit::ui
