#include "platform/toolkit/ui/widgets/diagnostics/visibility_check.h"

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/animation/ticker_mode.h"

namespace korvel::toolkit::ui {

namespace {

VisibilityCheck hidden(std::string reason) { return {false, std::move(reason)}; }

// The render-tree part: size, painting ancestors, clips, the view.
VisibilityCheck checkRenderObject(const RenderObject& object) {
  if (!object.attached()) return hidden("not attached");
  if (const auto* box = dynamic_cast<const RenderBox*>(&object)) {
    if (!box->hasSize()) return hidden("not laid out");
    if (box->size().width <= 0 || box->size().height <= 0) return hidden("zero size");
  }
  const Rect bounds = object.getTransformTo(nullptr).mapRect(object.paintBounds());
  if (bounds.isEmpty()) return hidden("zero size");
  const RenderObject* child = &object;
  for (const RenderObject* parent = object.parent(); parent != nullptr; child = parent, parent = parent->parent()) {
    if (!parent->paintsChild(*child)) return hidden("not painted by " + parent->debugName());
    if (auto clip = parent->describeApproximatePaintClip(*child)) {
      const Rect globalClip = parent->getTransformTo(nullptr).mapRect(*clip);
      if (!globalClip.overlaps(bounds)) return hidden("clipped out by " + parent->debugName());
    }
    if (parent->parent() == nullptr && !parent->paintBounds().overlaps(bounds)) return hidden("off screen");
  }
  return {true, {}};
}

}  // namespace

VisibilityCheck checkVisibility(const BuildContext& context) {
  if (!context.mounted()) return hidden("not mounted");
  // Read without depending: a check must not make the element rebuild later.
  if (const auto* scope = context.getInheritedWidgetOfExactType<ModalScope>()) {
    if (scope->props.route != nullptr && !scope->props.route->isCurrent()) return hidden("not on the top route");
  }
  if (const auto* ticker = context.getInheritedWidgetOfExactType<detail::EffectiveTickerMode>()) {
    if (!ticker->props.enabled) return hidden("animations off (TickerMode)");
  }
  const RenderObject* object = context.findRenderObject();
  if (object == nullptr) return hidden("no render object");
  return checkRenderObject(*object);
}

}  // namespace korvel::toolkit::ui
