#include "platform/toolkit/ui/widgets/binding/root_widget.h"

namespace korvel::toolkit::ui {

RenderObjectPtr RootWidget::createRenderObject(BuildContext&) const { return props.view; }

}  // namespace korvel::toolkit::ui
