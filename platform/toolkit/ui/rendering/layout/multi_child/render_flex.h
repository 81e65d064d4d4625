#pragma once

// RenderFlex: lays its children out in one line, a row (horizontal) or a column (vertical).
//
//   auto row = std::make_shared<RenderFlex>(FlexSettings{.direction = Axis::horizontal,
//       .mainAxisAlignment = MainAxisAlignment::spaceBetween});
//   row->add(icon); row->add(label);              // label's FlexParentData.flex = 1 fills the rest
//
// Layout runs in two passes. Children without a flex factor are laid out first, unbounded
// along the main axis; the space that is left is shared among the flexible children by
// their factors (a tight fit must fill its share, a loose one may be smaller). The flex
// takes the whole main extent when mainAxisSize is max and the constraints are bounded,
// else just what the children need. Free space is placed by the main-axis alignment; each
// child is placed across by the cross-axis alignment.
//
// Direction: a row runs from the start of the text direction (right to left in RTL); a
// column runs down, or up with VerticalDirection::up; start and end on the cross axis follow
// the same two settings.
//
// Overflow: when the children need more than the main extent, overflow() tells by how much
// (diagnostics and tests read it); with a clip other than none the overflow is cut off.
// Flexible children in an unbounded main axis (a column in a scroll view) cannot share
// infinite space: they are laid out like inflexible children instead.

#include <optional>

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/painting/text/style/text_baseline.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"

namespace korvel::toolkit::ui {

// Where free space along the main axis goes.
enum class MainAxisAlignment {
  start,         // all after the children
  end,           // all before them
  center,        // half before, half after
  spaceBetween,  // evenly between the children, none at the ends
  spaceAround,   // evenly around each child: half a share at each end
  spaceEvenly,   // evenly between the children and at both ends
};

// How children sit across the main axis.
enum class CrossAxisAlignment {
  start,
  end,
  center,
  stretch,   // forced to fill the cross extent
  baseline,  // rows only: the children's text baselines on one line
};

// How much main-axis space the flex takes.
enum class MainAxisSize { min, max };

// Whether a flexible child must fill its share (tight) or may be smaller (loose).
enum class FlexFit { tight, loose };

// Parent data of a flex's children.
struct FlexParentData : BoxParentData {
  // 0: inflexible; otherwise the child's share of the free space.
  int flex = 0;
  FlexFit fit = FlexFit::tight;
  std::string describe() const override;
};

struct FlexSettings {
  Axis direction = Axis::horizontal;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
  MainAxisSize mainAxisSize = MainAxisSize::max;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
  TextDirection textDirection = TextDirection::ltr;
  VerticalDirection verticalDirection = VerticalDirection::down;
  // Which baseline CrossAxisAlignment::baseline aligns.
  TextBaseline textBaseline = TextBaseline::alphabetic;
  Clip clipBehavior = Clip::none;
  bool operator==(const FlexSettings&) const = default;
};

class RenderFlex : public RenderBoxContainer {
 public:
  explicit RenderFlex(FlexSettings settings = {});
  ~RenderFlex() override;

  const FlexSettings& settings() const { return _settings; }
  // Lays out again when anything changed.
  void setSettings(const FlexSettings& settings);

  // How far the children overflowed the main axis at the last layout (0: they fit).
  double overflow() const { return _overflow; }
  bool hasOverflow() const { return _overflow > kPrecisionErrorTolerance; }

  void setupParentData(RenderObject& child) override;
  void paint(PaintingContext& context, Offset offset) override;
  std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

  static constexpr double kPrecisionErrorTolerance = 1e-10;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  std::string debugDescribeProperties() const override;

 private:
  struct Sizes;
  enum class IntrinsicSide { min, max };
  // The main and cross extents the children take under `constraints`, laying each child out
  // with `layoutChild` (real layout or dry layout).
  Sizes computeSizes(const BoxConstraints& constraints,
                     const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const;
  double intrinsicSize(Axis sizingDirection, double extent, IntrinsicSide side) const;
  bool isHorizontal() const { return _settings.direction == Axis::horizontal; }
  // Whether the main axis runs against the coordinates (right to left, bottom up).
  bool flipMainAxis() const;
  bool flipCrossAxis() const;

  FlexSettings _settings;
  double _overflow = 0;
};

}  // namespace korvel::toolkit::ui
