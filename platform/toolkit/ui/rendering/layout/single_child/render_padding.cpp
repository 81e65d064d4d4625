#include "platform/toolkit/ui/rendering/layout/single_child/render_padding.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace korvel::toolkit::ui {

namespace {

void checkPadding(const EdgeInsetsGeometry& padding) {
  const EdgeInsets ltr = padding.resolve(TextDirection::ltr);
  if (!ltr.isNonNegative() || !padding.resolve(TextDirection::rtl).isNonNegative()) {
    throw std::invalid_argument("padding must not be negative");
  }
}

}  // namespace

RenderPadding::RenderPadding(EdgeInsetsGeometry padding, TextDirection textDirection)
    : _padding(padding), _textDirection(textDirection) {
  checkPadding(padding);
}

void RenderPadding::setPadding(const EdgeInsetsGeometry& padding) {
  if (padding == _padding) return;
  checkPadding(padding);
  _padding = padding;
  markNeedsLayout();
}

void RenderPadding::setTextDirection(TextDirection direction) {
  if (direction == _textDirection) return;
  _textDirection = direction;
  if (_padding.isDirectional()) markNeedsLayout();
}

void RenderPadding::performLayout() {
  const EdgeInsets pad = resolvedPadding();
  if (child() == nullptr) {
    setSize(constraints().constrain(pad.collapsedSize()));
    return;
  }
  child()->layout(constraints().deflate(pad), true);
  if (auto* data = child()->parentDataAs<BoxParentData>()) data->offset = pad.topLeft();
  setSize(constraints().constrain(pad.inflateSize(child()->size())));
}

Size RenderPadding::computeDryLayout(const BoxConstraints& constraints) const {
  const EdgeInsets pad = resolvedPadding();
  if (child() == nullptr) return constraints.constrain(pad.collapsedSize());
  return constraints.constrain(pad.inflateSize(child()->getDryLayout(constraints.deflate(pad))));
}

double RenderPadding::computeMinIntrinsicWidth(double height) const {
  const EdgeInsets pad = resolvedPadding();
  const double inner = child() ? child()->getMinIntrinsicWidth(std::max(0.0, height - pad.vertical())) : 0;
  return inner + pad.horizontal();
}
double RenderPadding::computeMaxIntrinsicWidth(double height) const {
  const EdgeInsets pad = resolvedPadding();
  const double inner = child() ? child()->getMaxIntrinsicWidth(std::max(0.0, height - pad.vertical())) : 0;
  return inner + pad.horizontal();
}
double RenderPadding::computeMinIntrinsicHeight(double width) const {
  const EdgeInsets pad = resolvedPadding();
  const double inner = child() ? child()->getMinIntrinsicHeight(std::max(0.0, width - pad.horizontal())) : 0;
  return inner + pad.vertical();
}
double RenderPadding::computeMaxIntrinsicHeight(double width) const {
  const EdgeInsets pad = resolvedPadding();
  const double inner = child() ? child()->getMaxIntrinsicHeight(std::max(0.0, width - pad.horizontal())) : 0;
  return inner + pad.vertical();
}

std::string RenderPadding::debugDescribeProperties() const {
  std::ostringstream out;
  out << RenderShiftedBox::debugDescribeProperties() << " padding=" << resolvedPadding();
  return out.str();
}

}  // namespace korvel::toolkit::ui
