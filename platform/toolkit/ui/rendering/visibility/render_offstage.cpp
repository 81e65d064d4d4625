#include "platform/toolkit/ui/rendering/visibility/render_offstage.h"

namespace korvel::toolkit::ui {

RenderOffstage::RenderOffstage(bool offstage) : _offstage(offstage) {}

void RenderOffstage::setOffstage(bool offstage) {
  if (offstage == _offstage) return;
  _offstage = offstage;
  markNeedsLayout();
}

void RenderOffstage::performLayout() {
  if (!_offstage) {
    RenderProxyBox::performLayout();
    return;
  }
  // Laid out as if shown, so that it is ready when it comes back; it takes no room.
  if (child() != nullptr) child()->layout(constraints());
  setSize(constraints().smallest());
}

Size RenderOffstage::computeDryLayout(const BoxConstraints& constraints) const {
  return _offstage ? constraints.smallest() : RenderProxyBox::computeDryLayout(constraints);
}

double RenderOffstage::computeMinIntrinsicWidth(double height) const {
  return _offstage ? 0 : RenderProxyBox::computeMinIntrinsicWidth(height);
}
double RenderOffstage::computeMaxIntrinsicWidth(double height) const {
  return _offstage ? 0 : RenderProxyBox::computeMaxIntrinsicWidth(height);
}
double RenderOffstage::computeMinIntrinsicHeight(double width) const {
  return _offstage ? 0 : RenderProxyBox::computeMinIntrinsicHeight(width);
}
double RenderOffstage::computeMaxIntrinsicHeight(double width) const {
  return _offstage ? 0 : RenderProxyBox::computeMaxIntrinsicHeight(width);
}
std::optional<double> RenderOffstage::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return _offstage ? std::nullopt : RenderProxyBox::computeDistanceToActualBaseline(baseline);
}

void RenderOffstage::paint(PaintingContext& context, Offset offset) {
  if (!_offstage) RenderProxyBox::paint(context, offset);
}

bool RenderOffstage::hitTest(BoxHitTestResult& result, Offset position) {
  return !_offstage && RenderProxyBox::hitTest(result, position);
}

bool RenderOffstage::paintsChild(const RenderObject&) const { return !_offstage; }

void RenderOffstage::visitChildrenForSemantics(const std::function<void(RenderObject&)>& fn) const {
  if (!_offstage) visitChildren(fn);
}

std::string RenderOffstage::debugDescribeProperties() const {
  return RenderProxyBox::debugDescribeProperties() + (_offstage ? " offstage" : "");
}

}  // namespace korvel::toolkit::ui
