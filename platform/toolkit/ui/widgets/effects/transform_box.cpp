#include "platform/toolkit/ui/widgets/effects/transform_box.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

std::shared_ptr<const TransformBox> TransformBox::rotate(RotateProps p) {
  return create({.key = std::move(p.key),
                 .transform = Transform::rotation(p.angle),
                 .origin = p.origin,
                 .alignment = p.alignment,
                 .transformHitTests = p.transformHitTests,
                 .child = std::move(p.child)});
}

std::shared_ptr<const TransformBox> TransformBox::scale(ScaleProps p) {
  return create({.key = std::move(p.key),
                 .transform = Transform::scaling(p.scaleX.value_or(p.scale), p.scaleY.value_or(p.scale)),
                 .origin = p.origin,
                 .alignment = p.alignment,
                 .transformHitTests = p.transformHitTests,
                 .child = std::move(p.child)});
}

std::shared_ptr<const TransformBox> TransformBox::translate(TranslateProps p) {
  return create({.key = std::move(p.key),
                 .transform = Transform::translation(p.offset),
                 .transformHitTests = p.transformHitTests,
                 .child = std::move(p.child)});
}

TransformSettings TransformBox::settings(BuildContext& context) const {
  TransformSettings s;
  s.transform = props.transform;
  s.origin = props.origin;
  s.alignment = props.alignment;
  // Directional alignments need the reading direction; plain ones ignore it.
  s.textDirection = props.alignment ? Directionality::of(context) : TextDirection::ltr;
  s.transformHitTests = props.transformHitTests;
  return s;
}

RenderObjectPtr TransformBox::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderTransform>(settings(context));
}

void TransformBox::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderTransform&>(renderObject).setSettings(settings(context));
}

}  // namespace korvel::toolkit::ui
