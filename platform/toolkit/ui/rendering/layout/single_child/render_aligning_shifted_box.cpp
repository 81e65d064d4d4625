#include "platform/toolkit/ui/rendering/layout/single_child/render_aligning_shifted_box.h"

#include <sstream>

namespace korvel::toolkit::ui {

RenderAligningShiftedBox::RenderAligningShiftedBox(AlignmentGeometry alignment, TextDirection textDirection)
    : _alignment(alignment), _textDirection(textDirection) {}

void RenderAligningShiftedBox::setAlignment(const AlignmentGeometry& alignment) {
  if (alignment == _alignment) return;
  _alignment = alignment;
  markNeedsLayout();
}

void RenderAligningShiftedBox::setTextDirection(TextDirection direction) {
  if (direction == _textDirection) return;
  _textDirection = direction;
  if (_alignment.start != 0) markNeedsLayout();
}

void RenderAligningShiftedBox::alignChild() {
  if (child() == nullptr) return;
  if (auto* data = child()->parentDataAs<BoxParentData>()) {
    data->offset = resolvedAlignment().alongOffset(size() - child()->size());
  }
}

std::string RenderAligningShiftedBox::debugDescribeProperties() const {
  std::ostringstream out;
  out << RenderShiftedBox::debugDescribeProperties() << " alignment=" << resolvedAlignment();
  return out.str();
}

}  // namespace korvel::toolkit::ui
