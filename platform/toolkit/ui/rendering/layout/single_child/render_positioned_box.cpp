#include "platform/toolkit/ui/rendering/layout/single_child/render_positioned_box.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

namespace {

void checkFactor(std::optional<double> factor) {
  if (factor && !(*factor >= 0)) throw std::invalid_argument("size factor must be non-negative");
}

}  // namespace

RenderPositionedBox::RenderPositionedBox(AlignmentGeometry alignment, TextDirection textDirection,
                                         std::optional<double> widthFactor, std::optional<double> heightFactor)
    : RenderAligningShiftedBox(alignment, textDirection), _widthFactor(widthFactor), _heightFactor(heightFactor) {
  checkFactor(widthFactor);
  checkFactor(heightFactor);
}

void RenderPositionedBox::setWidthFactor(std::optional<double> factor) {
  if (factor == _widthFactor) return;
  checkFactor(factor);
  _widthFactor = factor;
  markNeedsLayout();
}

void RenderPositionedBox::setHeightFactor(std::optional<double> factor) {
  if (factor == _heightFactor) return;
  checkFactor(factor);
  _heightFactor = factor;
  markNeedsLayout();
}

Size RenderPositionedBox::sizeFor(const BoxConstraints& constraints, std::optional<Size> childSize) const {
  // An axis without a factor fills bounded constraints; otherwise it shrinks to the child.
  const bool shrinkWidth = _widthFactor.has_value() || !constraints.hasBoundedWidth();
  const bool shrinkHeight = _heightFactor.has_value() || !constraints.hasBoundedHeight();
  if (!childSize) {
    return constraints.constrain({shrinkWidth ? 0.0 : BoxConstraints::kInfinity,
                                  shrinkHeight ? 0.0 : BoxConstraints::kInfinity});
  }
  return constraints.constrain({shrinkWidth ? childSize->width * _widthFactor.value_or(1.0) : BoxConstraints::kInfinity,
                                shrinkHeight ? childSize->height * _heightFactor.value_or(1.0)
                                             : BoxConstraints::kInfinity});
}

void RenderPositionedBox::performLayout() {
  if (child() == nullptr) {
    setSize(sizeFor(constraints(), std::nullopt));
    return;
  }
  child()->layout(constraints().loosen(), true);
  setSize(sizeFor(constraints(), child()->size()));
  alignChild();
}

Size RenderPositionedBox::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() == nullptr) return sizeFor(constraints, std::nullopt);
  return sizeFor(constraints, child()->getDryLayout(constraints.loosen()));
}

}  // namespace korvel::toolkit::ui
