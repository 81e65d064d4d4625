#include "platform/toolkit/ui/rendering/layout/single_child/render_aspect_ratio.h"

#include <cmath>
#include <stdexcept>

namespace korvel::toolkit::ui {

namespace {

void checkRatio(double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) throw std::invalid_argument("aspect ratio must be positive and finite");
}

}  // namespace

RenderAspectRatio::RenderAspectRatio(double aspectRatio) : _aspectRatio(aspectRatio) { checkRatio(aspectRatio); }

void RenderAspectRatio::setAspectRatio(double ratio) {
  if (ratio == _aspectRatio) return;
  checkRatio(ratio);
  _aspectRatio = ratio;
  markNeedsLayout();
}

Size RenderAspectRatio::applyAspectRatio(const BoxConstraints& constraints) const {
  if (constraints.isTight()) return constraints.smallest();
  double width = constraints.maxWidth;
  double height = 0;
  // With an unbounded width, start from the height instead.
  if (std::isfinite(width)) {
    height = width / _aspectRatio;
  } else {
    height = constraints.maxHeight;
    width = height * _aspectRatio;
  }
  // Then fit the other limits, each time keeping the ratio.
  if (width > constraints.maxWidth) {
    width = constraints.maxWidth;
    height = width / _aspectRatio;
  }
  if (height > constraints.maxHeight) {
    height = constraints.maxHeight;
    width = height * _aspectRatio;
  }
  if (width < constraints.minWidth) {
    width = constraints.minWidth;
    height = width / _aspectRatio;
  }
  if (height < constraints.minHeight) {
    height = constraints.minHeight;
    width = height * _aspectRatio;
  }
  return constraints.constrain({width, height});
}

void RenderAspectRatio::performLayout() {
  setSize(applyAspectRatio(constraints()));
  if (child() != nullptr) child()->layout(BoxConstraints::tight(size()));
}

Size RenderAspectRatio::computeDryLayout(const BoxConstraints& constraints) const { return applyAspectRatio(constraints); }

double RenderAspectRatio::computeMinIntrinsicWidth(double height) const {
  if (std::isfinite(height)) return height * _aspectRatio;
  return child() ? child()->getMinIntrinsicWidth(height) : 0;
}
double RenderAspectRatio::computeMaxIntrinsicWidth(double height) const {
  if (std::isfinite(height)) return height * _aspectRatio;
  return child() ? child()->getMaxIntrinsicWidth(height) : 0;
}
double RenderAspectRatio::computeMinIntrinsicHeight(double width) const {
  if (std::isfinite(width)) return width / _aspectRatio;
  return child() ? child()->getMinIntrinsicHeight(width) : 0;
}
double RenderAspectRatio::computeMaxIntrinsicHeight(double width) const {
  if (std::isfinite(width)) return width / _aspectRatio;
  return child() ? child()->getMaxIntrinsicHeight(width) : 0;
}

}  // namespace korvel::toolkit::ui
