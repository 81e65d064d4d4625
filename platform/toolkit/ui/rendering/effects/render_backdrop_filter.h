#pragma once

// RenderBackdropFilter: frosted glass. Before painting its child it blurs what has already
// been painted under its box (a Gaussian of sigmaX, sigmaY logical pixels), limited by
// every clip in force, so a rounded clip around it gives a rounded pane:
//
//   ClipRRect(radius 16) -> BackdropFilter(sigma 12) -> ColoredBox(white at 10 %) -> content
//
// Pixels outside the box and the clips are left as they were. enabled=false paints only
// the child (cheap for animations that fade the effect out).

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderBackdropFilter final : public RenderProxyBox {
 public:
  explicit RenderBackdropFilter(double sigmaX = 0, double sigmaY = 0, bool enabled = true);

  double sigmaX() const { return _sigmaX; }
  double sigmaY() const { return _sigmaY; }
  void setSigma(double sigmaX, double sigmaY);
  bool enabled() const { return _enabled; }
  void setEnabled(bool enabled);

  void paint(PaintingContext& context, Offset offset) override;

 protected:
  std::string debugDescribeProperties() const override;

 private:
  double _sigmaX;
  double _sigmaY;
  bool _enabled;
};

}  // namespace korvel::toolkit::ui
