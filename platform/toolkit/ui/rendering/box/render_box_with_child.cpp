#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

#include <stdexcept>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderBoxWithChild::~RenderBoxWithChild() {
  if (_child) dropChild(*_child);
}

void RenderBoxWithChild::setChild(std::shared_ptr<RenderBox> child) {
  if (_child == child) return;
  if (child) checkCanAdopt(*child);
  if (_child) dropChild(*_child);
  _child = std::move(child);
  if (_child) adoptChild(*_child);
}

void RenderBoxWithChild::setupParentData(RenderObject& child) {
  if (!child.parentDataAs<BoxParentData>()) child.setParentData(std::make_unique<BoxParentData>());
}

void RenderBoxWithChild::visitChildren(const std::function<void(RenderObject&)>& fn) const {
  if (_child) fn(*_child);
}

void RenderBoxWithChild::setChildRenderObject(std::shared_ptr<RenderObject> child) {
  if (!child) {
    setChild(nullptr);
    return;
  }
  auto box = std::dynamic_pointer_cast<RenderBox>(child);
  if (!box) throw std::logic_error(debugName() + " takes a box child, not " + child->debugName());
  setChild(std::move(box));
}

Offset RenderBoxWithChild::childOffset() const {
  if (!_child) return {};
  const auto* data = _child->parentDataAs<BoxParentData>();
  return data ? data->offset : Offset();
}

// ---- RenderProxyBox ----

void RenderProxyBox::performLayout() {
  if (child() != nullptr) {
    child()->layout(constraints(), true);
    setSize(child()->size());
  } else {
    setSize(constraints().smallest());
  }
}

Size RenderProxyBox::computeDryLayout(const BoxConstraints& constraints) const {
  return child() != nullptr ? child()->getDryLayout(constraints) : constraints.smallest();
}

double RenderProxyBox::computeMinIntrinsicWidth(double height) const {
  return child() != nullptr ? child()->getMinIntrinsicWidth(height) : 0;
}
double RenderProxyBox::computeMaxIntrinsicWidth(double height) const {
  return child() != nullptr ? child()->getMaxIntrinsicWidth(height) : 0;
}
double RenderProxyBox::computeMinIntrinsicHeight(double width) const {
  return child() != nullptr ? child()->getMinIntrinsicHeight(width) : 0;
}
double RenderProxyBox::computeMaxIntrinsicHeight(double width) const {
  return child() != nullptr ? child()->getMaxIntrinsicHeight(width) : 0;
}

std::optional<double> RenderProxyBox::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return child() != nullptr ? child()->getDistanceToBaseline(baseline, true) : std::nullopt;
}

bool RenderProxyBox::hitTestChildren(BoxHitTestResult& result, Offset position) {
  return child() != nullptr && child()->hitTest(result, position);
}

void RenderProxyBox::paint(PaintingContext& context, Offset offset) {
  if (child() != nullptr) context.paintChild(*child(), offset);
}

// ---- RenderShiftedBox ----

void RenderShiftedBox::paint(PaintingContext& context, Offset offset) {
  if (child() != nullptr) context.paintChild(*child(), offset + childOffset());
}

bool RenderShiftedBox::hitTestChildren(BoxHitTestResult& result, Offset position) {
  if (child() == nullptr) return false;
  return result.addWithPaintOffset(childOffset(), position,
                                   [this](BoxHitTestResult& r, Offset local) { return child()->hitTest(r, local); });
}

std::optional<double> RenderShiftedBox::computeDistanceToActualBaseline(TextBaseline baseline) const {
  if (child() == nullptr) return std::nullopt;
  const auto distance = child()->getDistanceToBaseline(baseline, true);
  if (!distance) return std::nullopt;
  return *distance + childOffset().dy;
}

double RenderShiftedBox::computeMinIntrinsicWidth(double height) const {
  return child() != nullptr ? child()->getMinIntrinsicWidth(height) : 0;
}
double RenderShiftedBox::computeMaxIntrinsicWidth(double height) const {
  return child() != nullptr ? child()->getMaxIntrinsicWidth(height) : 0;
}
double RenderShiftedBox::computeMinIntrinsicHeight(double width) const {
  return child() != nullptr ? child()->getMinIntrinsicHeight(width) : 0;
}
double RenderShiftedBox::computeMaxIntrinsicHeight(double width) const {
  return child() != nullptr ? child()->getMaxIntrinsicHeight(width) : 0;
}

}  // namespace korvel::toolkit::ui
