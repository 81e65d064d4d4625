#include "platform/toolkit/ui/rendering/layout/multi_child/render_stack.h"

#include <algorithm>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

namespace {

const StackParentData* stackDataOf(const RenderBox& child) { return child.parentDataAs<StackParentData>(); }

bool isPositioned(const RenderBox& child) {
  const auto* data = stackDataOf(child);
  return data != nullptr && data->isPositioned();
}

}  // namespace

std::string StackParentData::describe() const {
  std::ostringstream out;
  out << BoxParentData::describe();
  auto field = [&](const char* name, const std::optional<double>& v) {
    if (v) out << "; " << name << "=" << *v;
  };
  field("left", left);
  field("top", top);
  field("right", right);
  field("bottom", bottom);
  field("width", width);
  field("height", height);
  return out.str();
}

RenderStack::RenderStack(StackSettings settings) : _settings(settings) {}
RenderStack::~RenderStack() = default;

void RenderStack::setSettings(const StackSettings& settings) {
  if (settings == _settings) return;
  const bool onlyClip = settings.alignment == _settings.alignment &&
                        settings.textDirection == _settings.textDirection && settings.fit == _settings.fit;
  _settings = settings;
  if (onlyClip) {
    markNeedsPaint();
  } else {
    markNeedsLayout();
  }
}

void RenderStack::setupParentData(RenderObject& child) {
  if (child.parentDataAs<StackParentData>() == nullptr) child.setParentData(std::make_unique<StackParentData>());
}

BoxConstraints RenderStack::nonPositionedConstraints(const BoxConstraints& constraints) const {
  switch (_settings.fit) {
    case StackFit::loose:
      return constraints.loosen();
    case StackFit::expand:
      return BoxConstraints::tight(constraints.biggest());
    case StackFit::passthrough:
      return constraints;
  }
  return constraints;
}

Size RenderStack::computeSize(const BoxConstraints& constraints,
                              const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const {
  bool hasNonPositioned = false;
  double width = constraints.minWidth;
  double height = constraints.minHeight;
  const BoxConstraints inner = nonPositionedConstraints(constraints);
  for (const auto& child : children()) {
    if (isPositioned(*child)) continue;
    hasNonPositioned = true;
    const Size s = layoutChild(*child, inner);
    width = std::max(width, s.width);
    height = std::max(height, s.height);
  }
  if (!hasNonPositioned) {
    const Size biggest = constraints.biggest();
    return biggest.isFinite() ? biggest : constraints.smallest();
  }
  return constraints.constrain({width, height});
}

bool RenderStack::layoutPositionedChild(RenderBox& child, const StackParentData& data, Size size, Alignment alignment) {
  BoxConstraints c;
  if (data.left && data.right) {
    const double w = std::max(0.0, size.width - *data.right - *data.left);
    c.minWidth = c.maxWidth = w;
  } else if (data.width) {
    c.minWidth = c.maxWidth = std::max(0.0, *data.width);
  }
  if (data.top && data.bottom) {
    const double h = std::max(0.0, size.height - *data.bottom - *data.top);
    c.minHeight = c.maxHeight = h;
  } else if (data.height) {
    c.minHeight = c.maxHeight = std::max(0.0, *data.height);
  }
  child.layout(c, /*parentUsesSize=*/true);
  const Size childSize = child.size();
  const Offset aligned = alignment.alongOffset(size - childSize);
  const double x = data.left ? *data.left : data.right ? size.width - *data.right - childSize.width : aligned.dx;
  const double y = data.top ? *data.top : data.bottom ? size.height - *data.bottom - childSize.height : aligned.dy;
  setOffsetOf(child, {x, y});
  return x < 0 || y < 0 || x + childSize.width > size.width || y + childSize.height > size.height;
}

void RenderStack::performLayout() {
  const Size s = computeSize(constraints(), [](RenderBox& child, const BoxConstraints& c) {
    child.layout(c, /*parentUsesSize=*/true);
    return child.size();
  });
  setSize(s);
  _hasVisualOverflow = false;
  const Alignment alignment = _settings.alignment.resolve(_settings.textDirection);
  for (const auto& child : children()) {
    const auto* data = stackDataOf(*child);
    if (data != nullptr && data->isPositioned()) {
      _hasVisualOverflow = layoutPositionedChild(*child, *data, s, alignment) || _hasVisualOverflow;
    } else {
      const Size cs = child->size();
      setOffsetOf(*child, alignment.alongOffset(s - cs));
      // A non-positioned child larger than the stack (a tight or passthrough fit can do
      // that with unbounded children) overflows too.
      if (cs.width > s.width || cs.height > s.height) _hasVisualOverflow = true;
    }
  }
}

Size RenderStack::computeDryLayout(const BoxConstraints& constraints) const {
  return computeSize(constraints, [](RenderBox& child, const BoxConstraints& c) { return child.getDryLayout(c); });
}

// The stack is as large as its largest non-positioned child.
double RenderStack::computeMinIntrinsicWidth(double height) const {
  double r = 0;
  for (const auto& child : children()) {
    if (!isPositioned(*child)) r = std::max(r, child->getMinIntrinsicWidth(height));
  }
  return r;
}
double RenderStack::computeMaxIntrinsicWidth(double height) const {
  double r = 0;
  for (const auto& child : children()) {
    if (!isPositioned(*child)) r = std::max(r, child->getMaxIntrinsicWidth(height));
  }
  return r;
}
double RenderStack::computeMinIntrinsicHeight(double width) const {
  double r = 0;
  for (const auto& child : children()) {
    if (!isPositioned(*child)) r = std::max(r, child->getMinIntrinsicHeight(width));
  }
  return r;
}
double RenderStack::computeMaxIntrinsicHeight(double width) const {
  double r = 0;
  for (const auto& child : children()) {
    if (!isPositioned(*child)) r = std::max(r, child->getMaxIntrinsicHeight(width));
  }
  return r;
}

std::optional<double> RenderStack::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return defaultComputeDistanceToHighestActualBaseline(baseline);
}

void RenderStack::paint(PaintingContext& context, Offset offset) {
  if (_settings.clipBehavior != Clip::none && _hasVisualOverflow) {
    context.pushClipRect(
        offset, Rect::fromOffsetSize({}, size()), [this](PaintingContext& c, Offset o) { paintStack(c, o); },
        _settings.clipBehavior);
  } else {
    paintStack(context, offset);
  }
}

std::optional<Rect> RenderStack::describeApproximatePaintClip(const RenderObject& child) const {
  (void)child;
  if (_settings.clipBehavior != Clip::none && _hasVisualOverflow) return Rect::fromOffsetSize({}, size());
  return std::nullopt;
}

std::string RenderStack::debugDescribeProperties() const {
  std::ostringstream out;
  out << "alignment: " << _settings.alignment;
  if (_hasVisualOverflow) out << "; overflowing";
  return out.str();
}

RenderIndexedStack::RenderIndexedStack(StackSettings settings, std::optional<std::size_t> index)
    : RenderStack(settings), _index(index) {}

void RenderIndexedStack::setIndex(std::optional<std::size_t> index) {
  if (index == _index) return;
  _index = index;
  markNeedsPaint();
}

RenderBox* RenderIndexedStack::shownChild() const {
  if (!_index || *_index >= childCount()) return nullptr;
  return children()[*_index].get();
}

bool RenderIndexedStack::paintsChild(const RenderObject& child) const { return &child == shownChild(); }

void RenderIndexedStack::paintStack(PaintingContext& context, Offset offset) {
  if (RenderBox* child = shownChild()) context.paintChild(*child, offset + offsetOf(*child));
}

bool RenderIndexedStack::hitTestChildren(BoxHitTestResult& result, Offset position) {
  RenderBox* child = shownChild();
  if (child == nullptr) return false;
  return result.addWithPaintOffset(offsetOf(*child), position,
                                   [child](BoxHitTestResult& r, Offset local) { return child->hitTest(r, local); });
}

}  // namespace korvel::toolkit::ui
