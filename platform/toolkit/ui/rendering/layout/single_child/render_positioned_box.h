#pragma once

// RenderPositionedBox: aligns its child within itself (Align, Center). The child is laid out
// loosely; the box is as large as allowed on an axis with bounded constraints and no size
// factor, else the child's size times the factor (widthFactor 2: twice the child's width).
//
//   std::make_shared<RenderPositionedBox>(AlignmentDirectional::centerStart, TextDirection::rtl)

#include <optional>

#include "platform/toolkit/ui/rendering/layout/single_child/render_aligning_shifted_box.h"

namespace korvel::toolkit::ui {

class RenderPositionedBox final : public RenderAligningShiftedBox {
 public:
  explicit RenderPositionedBox(AlignmentGeometry alignment = Alignment::center,
                               TextDirection textDirection = TextDirection::ltr,
                               std::optional<double> widthFactor = std::nullopt,
                               std::optional<double> heightFactor = std::nullopt);

  std::optional<double> widthFactor() const { return _widthFactor; }
  void setWidthFactor(std::optional<double> factor);
  std::optional<double> heightFactor() const { return _heightFactor; }
  void setHeightFactor(std::optional<double> factor);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;

 private:
  Size sizeFor(const BoxConstraints& constraints, std::optional<Size> childSize) const;

  std::optional<double> _widthFactor;
  std::optional<double> _heightFactor;
};

}  // namespace korvel::toolkit::ui
