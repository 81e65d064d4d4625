#pragma once

// RenderFractionallySizedOverflowBox: gives its child a tight fraction of the incoming
// maximum size on each bounded axis that has a factor (other axes pass the constraints on),
// takes the child's size as far as its own constraints allow (a factor above 1 makes the
// child overflow the box), and aligns the child within.

#include <optional>

#include "platform/toolkit/ui/rendering/layout/single_child/render_aligning_shifted_box.h"

namespace korvel::toolkit::ui {

class RenderFractionallySizedOverflowBox final : public RenderAligningShiftedBox {
 public:
  RenderFractionallySizedOverflowBox(std::optional<double> widthFactor, std::optional<double> heightFactor,
                                     AlignmentGeometry alignment = Alignment::center,
                                     TextDirection textDirection = TextDirection::ltr);

  std::optional<double> widthFactor() const { return _widthFactor; }
  void setWidthFactor(std::optional<double> factor);
  std::optional<double> heightFactor() const { return _heightFactor; }
  void setHeightFactor(std::optional<double> factor);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;

 private:
  BoxConstraints childConstraints(const BoxConstraints& constraints) const;

  std::optional<double> _widthFactor;
  std::optional<double> _heightFactor;
};

}  // namespace korvel::toolkit::ui
