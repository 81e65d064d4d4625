#include "platform/toolkit/ui/widgets/builders/builder.h"

namespace korvel::toolkit::ui {

WidgetPtr Builder::build(BuildContext& context) const { return props.builder ? props.builder(context) : nullptr; }

}  // namespace korvel::toolkit::ui
