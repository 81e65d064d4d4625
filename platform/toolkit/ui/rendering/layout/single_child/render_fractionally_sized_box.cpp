#include "platform/toolkit/ui/rendering/layout/single_child/render_fractionally_sized_box.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

namespace {

void checkFactor(std::optional<double> factor) {
  if (factor && !(*factor >= 0)) throw std::invalid_argument("size factor must be non-negative");
}

}  // namespace

RenderFractionallySizedOverflowBox::RenderFractionallySizedOverflowBox(std::optional<double> widthFactor,
                                                                       std::optional<double> heightFactor,
                                                                       AlignmentGeometry alignment,
                                                                       TextDirection textDirection)
    : RenderAligningShiftedBox(alignment, textDirection), _widthFactor(widthFactor), _heightFactor(heightFactor) {
  checkFactor(widthFactor);
  checkFactor(heightFactor);
}

void RenderFractionallySizedOverflowBox::setWidthFactor(std::optional<double> factor) {
  if (factor == _widthFactor) return;
  checkFactor(factor);
  _widthFactor = factor;
  markNeedsLayout();
}

void RenderFractionallySizedOverflowBox::setHeightFactor(std::optional<double> factor) {
  if (factor == _heightFactor) return;
  checkFactor(factor);
  _heightFactor = factor;
  markNeedsLayout();
}

BoxConstraints RenderFractionallySizedOverflowBox::childConstraints(const BoxConstraints& constraints) const {
  BoxConstraints c = constraints;
  // A fraction of an unbounded side stays unbounded: nothing to take a fraction of.
  if (_widthFactor && constraints.hasBoundedWidth()) c.minWidth = c.maxWidth = constraints.maxWidth * *_widthFactor;
  if (_heightFactor && constraints.hasBoundedHeight()) {
    c.minHeight = c.maxHeight = constraints.maxHeight * *_heightFactor;
  }
  return c;
}

void RenderFractionallySizedOverflowBox::performLayout() {
  if (child() == nullptr) {
    setSize(constraints().constrain(childConstraints(constraints()).constrain(Size::zero())));
    return;
  }
  child()->layout(childConstraints(constraints()), true);
  setSize(constraints().constrain(child()->size()));
  alignChild();
}

Size RenderFractionallySizedOverflowBox::computeDryLayout(const BoxConstraints& constraints) const {
  const BoxConstraints inner = childConstraints(constraints);
  if (child() == nullptr) return constraints.constrain(inner.constrain(Size::zero()));
  return constraints.constrain(child()->getDryLayout(inner));
}

}  // namespace korvel::toolkit::ui
