#pragma once

// TransformBox: paints its child through a transform without changing layout (the widget
// the app writes as "Transform"; that name is the matrix type here). Rotation is clockwise
// in radians; the transform applies about `alignment` in the box (centre by default for
// the factories) plus `origin`. Taps hit the child where it is drawn.
//
//   TransformBox::rotate({.angle = M_PI / 2, .child = arrow})
//   TransformBox::scale({.scale = 0.9, .child = card})
//   TransformBox::translate({.offset = {0, -8}, .child = chip})
//   TransformBox::create({.transform = Transform::scaling(-1, 1), .alignment = Alignment::center, .child = icon})
//
// RotatedBox turns its child by quarter turns before layout (rotated_box.h).

#include <optional>

#include "platform/toolkit/ui/rendering/effects/render_transform.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct TransformBoxProps {
  KeyRef key;
  Transform transform;
  std::optional<Offset> origin;
  // Unset: about the top-left corner (plus origin).
  std::optional<AlignmentGeometry> alignment;
  bool transformHitTests = true;
  WidgetPtr child;
};

struct RotateProps {
  KeyRef key;
  double angle = 0;
  std::optional<Offset> origin;
  AlignmentGeometry alignment = Alignment::center;
  bool transformHitTests = true;
  WidgetPtr child;
};

struct ScaleProps {
  KeyRef key;
  double scale = 1;
  // Per axis, overriding `scale` where set.
  std::optional<double> scaleX;
  std::optional<double> scaleY;
  std::optional<Offset> origin;
  AlignmentGeometry alignment = Alignment::center;
  bool transformHitTests = true;
  WidgetPtr child;
};

struct TranslateProps {
  KeyRef key;
  Offset offset;
  bool transformHitTests = true;
  WidgetPtr child;
};

class TransformBox final : public PropsWidget<TransformBox, SingleChildRenderObjectWidget, TransformBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  static std::shared_ptr<const TransformBox> rotate(RotateProps p);
  static std::shared_ptr<const TransformBox> scale(ScaleProps p);
  static std::shared_ptr<const TransformBox> translate(TranslateProps p);

  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;

 private:
  TransformSettings settings(BuildContext& context) const;
};

}  // namespace korvel::toolkit::ui
