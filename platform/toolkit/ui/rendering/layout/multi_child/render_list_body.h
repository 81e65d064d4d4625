#pragma once

// RenderListBody: children one after another along an axis, each stretched across it (a
// column of full-width rows without flex): the child gets the cross extent tight and the
// main axis unbounded. reverse lays them out from the end (bottom, or the right). The main
// axis must be unbounded or large enough; the box takes the children's total, within its
// constraints.

#include "platform/toolkit/ui/foundation/axis.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"

namespace korvel::toolkit::ui {

class RenderListBody final : public RenderBoxContainer {
 public:
  explicit RenderListBody(Axis mainAxis = Axis::vertical, bool reverse = false)
      : _mainAxis(mainAxis), _reverse(reverse) {}

  Axis mainAxis() const { return _mainAxis; }
  void setMainAxis(Axis axis);
  void setReverse(bool reverse);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  BoxConstraints childConstraints(const BoxConstraints& constraints) const;
  double sumOrMax(bool alongMain, const std::function<double(const RenderBox&)>& measure) const;

  Axis _mainAxis;
  bool _reverse;
};

}  // namespace korvel::toolkit::ui
