#pragma once

// RenderColoredBox: fills its area with one colour behind its child (cheaper than a
// decorated box). Like a proxy it takes the child's size; without a child it is as small as
// the constraints allow. The filled area takes hits even where the child does not.

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderColoredBox final : public RenderProxyBox {
 public:
  explicit RenderColoredBox(Color color = Color(0x00000000)) : _color(color) {}

  Color color() const { return _color; }
  void setColor(Color color);

  void paint(PaintingContext& context, Offset offset) override;

 protected:
  bool hitTestSelf(Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  Color _color;
};

}  // namespace korvel::toolkit::ui
