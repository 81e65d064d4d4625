#pragma once

// RenderPadding: insets its child by padding (directional padding resolved against the
// text direction). The child gets the constraints less the padding; the box is the child's
// size plus the padding (or just the padding without a child).
//
//   auto pad = std::make_shared<RenderPadding>(EdgeInsetsDirectional{8, 0, 24, 0}, TextDirection::rtl);

#include "platform/toolkit/ui/foundation/edge_insets.h"
#include "platform/toolkit/ui/foundation/text_direction.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderPadding final : public RenderShiftedBox {
 public:
  explicit RenderPadding(EdgeInsetsGeometry padding = {}, TextDirection textDirection = TextDirection::ltr);

  const EdgeInsetsGeometry& padding() const { return _padding; }
  void setPadding(const EdgeInsetsGeometry& padding);
  TextDirection textDirection() const { return _textDirection; }
  void setTextDirection(TextDirection direction);
  EdgeInsets resolvedPadding() const { return _padding.resolve(_textDirection); }

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::string debugDescribeProperties() const override;

 private:
  EdgeInsetsGeometry _padding;
  TextDirection _textDirection;
};

}  // namespace korvel::toolkit::ui
