#include "platform/toolkit/ui/rendering/layout/multi_child/render_flex.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/layout/multi_child/run_alignment.h"

namespace korvel::toolkit::ui {

namespace {

int flexOf(const RenderBox& child) {
  const auto* data = child.parentDataAs<FlexParentData>();
  return data ? std::max(0, data->flex) : 0;
}

FlexFit fitOf(const RenderBox& child) {
  const auto* data = child.parentDataAs<FlexParentData>();
  return data ? data->fit : FlexFit::tight;
}

double mainOf(Axis axis, Size s) { return axis == Axis::horizontal ? s.width : s.height; }
double crossOf(Axis axis, Size s) { return axis == Axis::horizontal ? s.height : s.width; }
Size sizeOf(Axis axis, double main, double cross) {
  return axis == Axis::horizontal ? Size(main, cross) : Size(cross, main);
}

}  // namespace

std::string FlexParentData::describe() const {
  std::ostringstream out;
  out << BoxParentData::describe() << "; flex=" << flex << (fit == FlexFit::tight ? " tight" : " loose");
  return out.str();
}

struct RenderFlex::Sizes {
  double main = 0;
  double cross = 0;
  // What the children take along the main axis.
  double allocated = 0;
};

RenderFlex::RenderFlex(FlexSettings settings) : _settings(settings) {}
RenderFlex::~RenderFlex() = default;

void RenderFlex::setSettings(const FlexSettings& settings) {
  if (settings == _settings) return;
  const bool onlyClip = [&] {
    FlexSettings s = settings;
    s.clipBehavior = _settings.clipBehavior;
    return s == _settings;
  }();
  _settings = settings;
  if (onlyClip) {
    markNeedsPaint();
  } else {
    markNeedsLayout();
  }
}

void RenderFlex::setupParentData(RenderObject& child) {
  if (child.parentDataAs<FlexParentData>() == nullptr) child.setParentData(std::make_unique<FlexParentData>());
}

bool RenderFlex::flipMainAxis() const {
  return isHorizontal() ? _settings.textDirection == TextDirection::rtl
                        : _settings.verticalDirection == VerticalDirection::up;
}

bool RenderFlex::flipCrossAxis() const {
  return isHorizontal() ? _settings.verticalDirection == VerticalDirection::up
                        : _settings.textDirection == TextDirection::rtl;
}

RenderFlex::Sizes RenderFlex::computeSizes(
    const BoxConstraints& constraints,
    const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const {
  const Axis axis = _settings.direction;
  const double maxMain = isHorizontal() ? constraints.maxWidth : constraints.maxHeight;
  const double maxCross = isHorizontal() ? constraints.maxHeight : constraints.maxWidth;
  const bool canFlex = maxMain < BoxConstraints::kInfinity;
  const bool stretch = _settings.crossAxisAlignment == CrossAxisAlignment::stretch;

  // The constraints of a child given its main-axis range.
  auto childConstraints = [&](double minMain, double maxMainChild) {
    BoxConstraints c;
    if (stretch) {
      c = isHorizontal() ? BoxConstraints{minMain, maxMainChild, maxCross, maxCross}
                         : BoxConstraints{maxCross, maxCross, minMain, maxMainChild};
    } else {
      c = isHorizontal() ? BoxConstraints{minMain, maxMainChild, 0, maxCross}
                         : BoxConstraints{0, maxCross, minMain, maxMainChild};
    }
    return c;
  };

  Sizes sizes;
  int totalFlex = 0;
  RenderBox* lastFlexChild = nullptr;
  for (const auto& child : children()) {
    const int flex = canFlex ? flexOf(*child) : 0;
    if (flex > 0) {
      totalFlex += flex;
      lastFlexChild = child.get();
      continue;
    }
    const Size s = layoutChild(*child, childConstraints(0, BoxConstraints::kInfinity));
    sizes.allocated += mainOf(axis, s);
    sizes.cross = std::max(sizes.cross, crossOf(axis, s));
  }

  if (totalFlex > 0) {
    const double freeSpace = std::max(0.0, maxMain - sizes.allocated);
    const double spacePerFlex = freeSpace / totalFlex;
    double allocatedFlexSpace = 0;
    for (const auto& child : children()) {
      const int flex = flexOf(*child);
      if (flex <= 0) continue;
      // The last flexible child takes what rounding left, so the shares add up exactly.
      const double maxChildExtent = child.get() == lastFlexChild ? freeSpace - allocatedFlexSpace : spacePerFlex * flex;
      const double minChildExtent = fitOf(*child) == FlexFit::tight ? maxChildExtent : 0;
      const Size s = layoutChild(*child, childConstraints(minChildExtent, maxChildExtent));
      sizes.allocated += mainOf(axis, s);
      sizes.cross = std::max(sizes.cross, crossOf(axis, s));
      allocatedFlexSpace += maxChildExtent;
    }
  }

  const double idealMain = canFlex && _settings.mainAxisSize == MainAxisSize::max ? maxMain : sizes.allocated;
  const Size constrained = constraints.constrain(sizeOf(axis, idealMain, sizes.cross));
  sizes.main = mainOf(axis, constrained);
  sizes.cross = crossOf(axis, constrained);
  return sizes;
}

void RenderFlex::performLayout() {
  const Axis axis = _settings.direction;
  const BoxConstraints& c = constraints();
  Sizes sizes = computeSizes(c, [](RenderBox& child, const BoxConstraints& cc) {
    child.layout(cc, /*parentUsesSize=*/true);
    return child.size();
  });

  // Baseline alignment: children stand on one line; the row is as high as the tallest part
  // above that line plus the tallest part below it.
  const bool baseline = _settings.crossAxisAlignment == CrossAxisAlignment::baseline && isHorizontal();
  double maxBaseline = 0;
  if (baseline) {
    double above = 0;
    double below = 0;
    for (const auto& child : children()) {
      const auto d = child->getDistanceToBaseline(_settings.textBaseline, /*onlyReal=*/true);
      if (!d) continue;
      above = std::max(above, *d);
      below = std::max(below, child->size().height - *d);
    }
    maxBaseline = above;
    sizes.cross = crossOf(axis, c.constrain(sizeOf(axis, sizes.main, std::max(sizes.cross, above + below))));
  }
  setSize(sizeOf(axis, sizes.main, sizes.cross));

  const double delta = sizes.main - sizes.allocated;
  _overflow = std::max(0.0, -delta);
  const RunSpacing spacing =
      distributeRunSpace(_settings.mainAxisAlignment, std::max(0.0, delta), childCount(), /*between=*/0);

  const bool flipMain = flipMainAxis();
  const bool flipCross = flipCrossAxis();
  double position = flipMain ? sizes.main - spacing.leading : spacing.leading;
  for (const auto& child : children()) {
    const double childMain = mainOf(axis, child->size());
    const double childCross = crossOf(axis, child->size());
    double cross = 0;
    switch (_settings.crossAxisAlignment) {
      case CrossAxisAlignment::start:
      case CrossAxisAlignment::end: {
        const bool atStart = (_settings.crossAxisAlignment == CrossAxisAlignment::start) != flipCross;
        cross = atStart ? 0 : sizes.cross - childCross;
        break;
      }
      case CrossAxisAlignment::center:
        cross = (sizes.cross - childCross) / 2;
        break;
      case CrossAxisAlignment::stretch:
        cross = 0;
        break;
      case CrossAxisAlignment::baseline:
        if (baseline) {
          const auto d = child->getDistanceToBaseline(_settings.textBaseline, true);
          cross = d ? maxBaseline - *d : 0;
        }
        break;
    }
    if (flipMain) position -= childMain;
    setOffsetOf(*child, isHorizontal() ? Offset(position, cross) : Offset(cross, position));
    position = flipMain ? position - spacing.between : position + childMain + spacing.between;
  }
}

Size RenderFlex::computeDryLayout(const BoxConstraints& constraints) const {
  const Sizes sizes =
      computeSizes(constraints, [](RenderBox& child, const BoxConstraints& cc) { return child.getDryLayout(cc); });
  return sizeOf(_settings.direction, sizes.main, sizes.cross);
}

double RenderFlex::intrinsicSize(Axis sizingDirection, double extent, IntrinsicSide side) const {
  // A child's intrinsic extent along `sizingDirection` given `other` on the other axis.
  auto childSize = [&](const RenderBox& child, Axis along, double other, IntrinsicSide s) {
    if (along == Axis::horizontal) {
      return s == IntrinsicSide::min ? child.getMinIntrinsicWidth(other) : child.getMaxIntrinsicWidth(other);
    }
    return s == IntrinsicSide::min ? child.getMinIntrinsicHeight(other) : child.getMaxIntrinsicHeight(other);
  };
  const Axis axis = _settings.direction;
  int totalFlex = 0;
  if (sizingDirection == axis) {
    // Along the main axis: the inflexible children side by side, plus the flexible ones
    // each given room in proportion to the widest flex share.
    double inflexible = 0;
    double maxFlexFraction = 0;
    for (const auto& child : children()) {
      const int flex = flexOf(*child);
      const double s = childSize(*child, axis, extent, side);
      if (flex > 0) {
        totalFlex += flex;
        maxFlexFraction = std::max(maxFlexFraction, s / flex);
      } else {
        inflexible += s;
      }
    }
    return maxFlexFraction * totalFlex + inflexible;
  }
  // Across: lay out the inflexible children at their natural main extent, share the rest of
  // `extent` among the flexible ones, and take the largest cross extent.
  double inflexible = 0;
  double maxCross = 0;
  const Axis cross = flipAxis(axis);
  for (const auto& child : children()) {
    const int flex = flexOf(*child);
    if (flex > 0) {
      totalFlex += flex;
      continue;
    }
    const double mainSize = childSize(*child, axis, BoxConstraints::kInfinity, IntrinsicSide::max);
    inflexible += mainSize;
    maxCross = std::max(maxCross, childSize(*child, cross, mainSize, side));
  }
  if (totalFlex > 0) {
    const double perFlex = std::max(0.0, (extent - inflexible) / totalFlex);
    for (const auto& child : children()) {
      const int flex = flexOf(*child);
      if (flex <= 0) continue;
      maxCross = std::max(maxCross, childSize(*child, cross, perFlex * flex, side));
    }
  }
  return maxCross;
}

double RenderFlex::computeMinIntrinsicWidth(double height) const {
  return intrinsicSize(Axis::horizontal, height, IntrinsicSide::min);
}
double RenderFlex::computeMaxIntrinsicWidth(double height) const {
  return intrinsicSize(Axis::horizontal, height, IntrinsicSide::max);
}
double RenderFlex::computeMinIntrinsicHeight(double width) const {
  return intrinsicSize(Axis::vertical, width, IntrinsicSide::min);
}
double RenderFlex::computeMaxIntrinsicHeight(double width) const {
  return intrinsicSize(Axis::vertical, width, IntrinsicSide::max);
}

std::optional<double> RenderFlex::computeDistanceToActualBaseline(TextBaseline baseline) const {
  // A row stands on its highest baseline; a column on its first child's.
  return isHorizontal() ? defaultComputeDistanceToHighestActualBaseline(baseline)
                        : defaultComputeDistanceToFirstActualBaseline(baseline);
}

void RenderFlex::paint(PaintingContext& context, Offset offset) {
  if (!hasOverflow() || _settings.clipBehavior == Clip::none) {
    defaultPaint(context, offset);
    return;
  }
  context.pushClipRect(
      offset, Rect::fromOffsetSize({}, size()), [this](PaintingContext& c, Offset o) { defaultPaint(c, o); },
      _settings.clipBehavior);
}

std::optional<Rect> RenderFlex::describeApproximatePaintClip(const RenderObject& child) const {
  (void)child;
  if (hasOverflow() && _settings.clipBehavior != Clip::none) return Rect::fromOffsetSize({}, size());
  return std::nullopt;
}

std::string RenderFlex::debugDescribeProperties() const {
  std::ostringstream out;
  out << (isHorizontal() ? "horizontal" : "vertical");
  if (hasOverflow()) out << "; OVERFLOWING by " << _overflow;
  return out.str();
}

}  // namespace korvel::toolkit::ui
