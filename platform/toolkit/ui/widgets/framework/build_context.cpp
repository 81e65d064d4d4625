#include "platform/toolkit/ui/widgets/framework/build_context.h"

#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

RenderBox* BuildContext::findRenderBox() const { return dynamic_cast<RenderBox*>(findRenderObject()); }

std::optional<Size> BuildContext::size() const {
  const RenderBox* box = findRenderBox();
  if (box == nullptr || !box->hasSize()) return std::nullopt;
  return box->size();
}

StateBase* BuildContext::stateOf(Element& element) { return element.stateBase(); }

const Widget* BuildContext::widgetOf(Element& element) { return element.widget().get(); }

RenderObject* BuildContext::ownRenderObjectOf(Element& element) {
  auto* renderElement = dynamic_cast<RenderObjectElement*>(&element);
  return renderElement ? &renderElement->renderObject() : nullptr;
}

}  // namespace korvel::toolkit::ui
