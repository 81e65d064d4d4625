#pragma once

// RenderTransform: paints its child through a transform (rotation, scale, translation, or
// any affine or projective matrix) without changing layout: the box keeps the child's
// size, and the transform applies about `origin` (box coordinates) plus the point that
// `alignment` names in the box (both optional; neither means about the top-left corner).
//
//   auto spin = std::make_shared<RenderTransform>(Transform::rotation(M_PI / 4));
//   spin->setAlignment(Alignment::center);     // about the centre
//
// Hit testing maps the pointer through the inverse, so a rotated button takes taps where it
// is drawn (unless transformHitTests is false: then as if untransformed). A transform
// without an inverse (a zero scale) paints nothing and takes no hits.

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

struct TransformSettings {
  Transform transform;
  std::optional<Offset> origin;
  std::optional<AlignmentGeometry> alignment;
  TextDirection textDirection = TextDirection::ltr;
  bool transformHitTests = true;
  bool operator==(const TransformSettings&) const = default;
};

class RenderTransform final : public RenderProxyBox {
 public:
  explicit RenderTransform(TransformSettings settings = {});

  const TransformSettings& settings() const { return _settings; }
  void setSettings(const TransformSettings& settings);
  void setTransform(const Transform& transform);
  void setAlignment(std::optional<AlignmentGeometry> alignment);

  // The transform from child to box coordinates: the matrix about origin and alignment.
  Transform effectiveTransform() const;

  bool hitTest(BoxHitTestResult& result, Offset position) override;
  void paint(PaintingContext& context, Offset offset) override;
  void applyPaintTransform(const RenderObject& child, Transform& transform) const override;
  bool paintsChild(const RenderObject& child) const override;

 protected:
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  TransformSettings _settings;
};

}  // namespace korvel::toolkit::ui
