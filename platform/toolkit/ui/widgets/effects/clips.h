#pragma once

// ClipRect, ClipRRect, ClipOval and ClipPath: cut their child to a shape (the box itself,
// rounded by a radius, the inscribed oval, or what a CustomClipper computes). Taps outside
// the shape miss the child. (render objects: rendering/effects/render_clip.h)
//
//   ClipRRect::create({.borderRadius = BorderRadius::circular(20), .child = image})
//   ClipOval::create({.child = avatar})
//   ClipPath::create({.clipper = std::make_shared<NotchClipper>(), .child = sheet})

#include "platform/toolkit/ui/rendering/effects/render_clip.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

struct ClipRectProps {
  KeyRef key;
  CustomClipperRef<Rect> clipper;
  Clip clipBehavior = Clip::hardEdge;
  WidgetPtr child;
};

class ClipRect final : public PropsWidget<ClipRect, SingleChildRenderObjectWidget, ClipRectProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct ClipRRectProps {
  KeyRef key;
  BorderRadiusGeometry borderRadius;
  CustomClipperRef<RRect> clipper;
  Clip clipBehavior = Clip::antiAlias;
  WidgetPtr child;
};

class ClipRRect final : public PropsWidget<ClipRRect, SingleChildRenderObjectWidget, ClipRRectProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct ClipOvalProps {
  KeyRef key;
  CustomClipperRef<Rect> clipper;
  Clip clipBehavior = Clip::antiAlias;
  WidgetPtr child;
};

class ClipOval final : public PropsWidget<ClipOval, SingleChildRenderObjectWidget, ClipOvalProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

struct ClipPathProps {
  KeyRef key;
  CustomClipperRef<Path> clipper;
  Clip clipBehavior = Clip::antiAlias;
  WidgetPtr child;
};

class ClipPath final : public PropsWidget<ClipPath, SingleChildRenderObjectWidget, ClipPathProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
};

}  // namespace korvel::toolkit::ui
