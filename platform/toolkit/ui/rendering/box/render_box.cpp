#include "platform/toolkit/ui/rendering/box/render_box.h"

#include <sstream>

namespace korvel::toolkit::ui {

RenderBox::RenderBox() = default;
RenderBox::~RenderBox() = default;

void RenderBox::layout(const BoxConstraints& constraints, bool parentUsesSize) {
  const bool changed = !_hasSize || !(constraints == _constraints);
  _constraints = constraints;
  runLayout(changed, parentUsesSize, constraints.isTight());
}

void RenderBox::setSize(Size size) {
  _size = size;
  _hasSize = true;
}

void RenderBox::markNeedsLayout() {
  if (clearCaches() && parent() != nullptr) {
    // The parent may have used the cached intrinsics or baselines in its own layout.
    markParentNeedsLayout();
    return;
  }
  RenderObject::markNeedsLayout();
}

bool RenderBox::clearCaches() {
  const bool any = !_intrinsics.empty() || !_baselines.empty() || !_dryLayouts.empty();
  _intrinsics.clear();
  _baselines.clear();
  _dryLayouts.clear();
  return any;
}

double RenderBox::cachedIntrinsic(IntrinsicKind kind, double argument) const {
  const auto key = std::make_pair(kind, argument);
  if (auto it = _intrinsics.find(key); it != _intrinsics.end()) return it->second;
  double value = 0;
  switch (kind) {
    case IntrinsicKind::minWidth: value = computeMinIntrinsicWidth(argument); break;
    case IntrinsicKind::maxWidth: value = computeMaxIntrinsicWidth(argument); break;
    case IntrinsicKind::minHeight: value = computeMinIntrinsicHeight(argument); break;
    case IntrinsicKind::maxHeight: value = computeMaxIntrinsicHeight(argument); break;
  }
  _intrinsics.emplace(key, value);
  return value;
}

double RenderBox::getMinIntrinsicWidth(double height) const { return cachedIntrinsic(IntrinsicKind::minWidth, height); }
double RenderBox::getMaxIntrinsicWidth(double height) const { return cachedIntrinsic(IntrinsicKind::maxWidth, height); }
double RenderBox::getMinIntrinsicHeight(double width) const { return cachedIntrinsic(IntrinsicKind::minHeight, width); }
double RenderBox::getMaxIntrinsicHeight(double width) const { return cachedIntrinsic(IntrinsicKind::maxHeight, width); }

Size RenderBox::getDryLayout(const BoxConstraints& constraints) const {
  for (const auto& [c, size] : _dryLayouts) {
    if (c == constraints) return size;
  }
  const Size size = computeDryLayout(constraints);
  _dryLayouts.emplace_back(constraints, size);
  return size;
}

std::optional<double> RenderBox::getDistanceToBaseline(TextBaseline baseline, bool onlyReal) const {
  std::optional<double> result;
  if (auto it = _baselines.find(baseline); it != _baselines.end()) {
    result = it->second;
  } else {
    result = computeDistanceToActualBaseline(baseline);
    _baselines.emplace(baseline, result);
  }
  if (!result && !onlyReal) return _size.height;
  return result;
}

double RenderBox::computeMinIntrinsicWidth(double) const { return 0; }
double RenderBox::computeMaxIntrinsicWidth(double) const { return 0; }
double RenderBox::computeMinIntrinsicHeight(double) const { return 0; }
double RenderBox::computeMaxIntrinsicHeight(double) const { return 0; }
Size RenderBox::computeDryLayout(const BoxConstraints& constraints) const { return constraints.smallest(); }
std::optional<double> RenderBox::computeDistanceToActualBaseline(TextBaseline) const { return std::nullopt; }

bool RenderBox::hitTest(BoxHitTestResult& result, Offset position) {
  if (!_hasSize || !_size.contains(position)) return false;
  if (hitTestChildren(result, position) || hitTestSelf(position)) {
    result.add(*this);
    return true;
  }
  return false;
}

bool RenderBox::hitTestSelf(Offset) { return false; }
bool RenderBox::hitTestChildren(BoxHitTestResult&, Offset) { return false; }

void RenderBox::performResize() { setSize(computeDryLayout(constraints())); }

void RenderBox::performLayout() {
  if (!sizedByParent()) setSize(computeDryLayout(constraints()));
}

Offset RenderBox::localToGlobal(Offset point, const RenderObject* ancestor) const {
  return getTransformTo(ancestor).mapPoint(point);
}

std::optional<Offset> RenderBox::globalToLocal(Offset point, const RenderObject* ancestor) const {
  const auto inverse = getTransformTo(ancestor).inverted();
  if (!inverse) return std::nullopt;
  return inverse->mapPoint(point);
}

Rect RenderBox::globalRect(const RenderObject* ancestor) const {
  return getTransformTo(ancestor).mapRect(Rect::fromOffsetSize({}, _size));
}

std::string RenderBox::debugDescribeProperties() const {
  std::ostringstream out;
  if (_hasSize) {
    out << "size=" << _size;
  } else {
    out << "size=none";
  }
  return out.str();
}

}  // namespace korvel::toolkit::ui
