#include "platform/toolkit/ui/widgets/framework/parent_data_widget.h"

#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

ElementPtr ParentDataWidget::createElement() const { return std::make_shared<ParentDataElement>(shared_from_this()); }

void ParentDataElement::updated(const ProxyWidget&) {
  const auto& data = static_cast<const ParentDataWidget&>(*widget());
  // The nearest render objects below (through components), each once.
  std::function<void(Element&)> apply = [&](Element& e) {
    if (auto* render = dynamic_cast<RenderObjectElement*>(&e)) {
      data.applyParentData(render->renderObject());
      return;
    }
    e.visitChildren(apply);
  };
  visitChildren(apply);
}

}  // namespace korvel::toolkit::ui
