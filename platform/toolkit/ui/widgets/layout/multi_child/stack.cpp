#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

namespace {

StackSettings settingsFor(BuildContext& context, AlignmentGeometry alignment, std::optional<TextDirection> direction,
                          StackFit fit, Clip clip) {
  return StackSettings{alignment, direction ? *direction : Directionality::of(context), fit, clip};
}

}  // namespace

RenderObjectPtr Stack::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderStack>(
      settingsFor(context, props.alignment, props.textDirection, props.fit, props.clipBehavior));
}

void Stack::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  static_cast<RenderStack&>(renderObject)
      .setSettings(settingsFor(context, props.alignment, props.textDirection, props.fit, props.clipBehavior));
}

RenderObjectPtr IndexedStack::createRenderObject(BuildContext& context) const {
  return std::make_shared<RenderIndexedStack>(
      settingsFor(context, props.alignment, props.textDirection, props.sizing, props.clipBehavior), props.index);
}

void IndexedStack::updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
  auto& r = static_cast<RenderIndexedStack&>(renderObject);
  r.setSettings(settingsFor(context, props.alignment, props.textDirection, props.sizing, props.clipBehavior));
  r.setIndex(props.index);
}

std::shared_ptr<const Positioned> Positioned::fill(PositionedFillProps p) {
  return create({.key = std::move(p.key),
                 .left = p.left,
                 .top = p.top,
                 .right = p.right,
                 .bottom = p.bottom,
                 .child = std::move(p.child)});
}

std::shared_ptr<const Positioned> Positioned::fromRect(const Rect& rect, WidgetPtr child, KeyRef key) {
  return create({.key = std::move(key),
                 .left = rect.left,
                 .top = rect.top,
                 .width = rect.width(),
                 .height = rect.height(),
                 .child = std::move(child)});
}

void Positioned::applyParentData(RenderObject& renderObject) const {
  auto* data = renderObject.parentDataAs<StackParentData>();
  if (data == nullptr) return;  // not a child of a stack
  const bool changed = data->left != props.left || data->top != props.top || data->right != props.right ||
                       data->bottom != props.bottom || data->width != props.width || data->height != props.height;
  if (!changed) return;
  data->left = props.left;
  data->top = props.top;
  data->right = props.right;
  data->bottom = props.bottom;
  data->width = props.width;
  data->height = props.height;
  if (RenderObject* parent = renderObject.parent()) parent->markNeedsLayout();
}

WidgetPtr PositionedDirectional::build(BuildContext& context) const {
  const bool rtl = Directionality::of(context) == TextDirection::rtl;
  return Positioned::create({.left = rtl ? props.end : props.start,
                             .top = props.top,
                             .right = rtl ? props.start : props.end,
                             .bottom = props.bottom,
                             .width = props.width,
                             .height = props.height,
                             .child = props.child});
}

}  // namespace korvel::toolkit::ui
