#pragma once

// RenderFractionalTranslation: paints (and hit-tests) its child moved by a fraction of the
// child's own size, without changing layout: (1, 0) moves it one full width to the right,
// (0, 1) one full height down. Route transitions slide pages and sheets with it, since the
// amount depends on a size known only after layout.

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderFractionalTranslation final : public RenderProxyBox {
 public:
  explicit RenderFractionalTranslation(Offset translation = Offset(0, 0)) : _translation(translation) {}

  Offset translation() const { return _translation; }
  void setTranslation(Offset translation);

  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
  void applyPaintTransform(const RenderObject& child, Transform& transform) const override;

 protected:
  std::string debugDescribeProperties() const override;

 private:
  // The translation in logical pixels for the present size.
  Offset pixels() const;

  Offset _translation;
};

}  // namespace korvel::toolkit::ui
