#pragma once

// RenderLimitedBox: caps its child's width and height at maxWidth / maxHeight only on an
// axis where the incoming constraints are unbounded (a box inside a list or a row keeps a
// sane size); bounded axes pass through unchanged.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderLimitedBox final : public RenderProxyBox {
 public:
  explicit RenderLimitedBox(double maxWidth = BoxConstraints::kInfinity, double maxHeight = BoxConstraints::kInfinity);

  double maxWidth() const { return _maxWidth; }
  void setMaxWidth(double value);
  double maxHeight() const { return _maxHeight; }
  void setMaxHeight(double value);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;

 private:
  BoxConstraints limit(const BoxConstraints& constraints) const;

  double _maxWidth;
  double _maxHeight;
};

}  // namespace korvel::toolkit::ui
