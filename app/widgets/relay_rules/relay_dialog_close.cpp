/*
 * Pops the dialog's route with the result, but only while the context is mounted and that route is
 * on top.
 */
#include "app/widgets/relay_rules/relay_dialog_close.h"

#include <utility>

#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void closeRelayDialog(ui::BuildContext& context, std::any result) {
  if (!context.mounted()) return;
  ui::ModalRoute* route = ui::ModalRoute::of(context);
  // A context with no modal route passes this check and goes on to the pop.
  if (route != nullptr && !route->isCurrent()) return;
  ui::Navigator::of(context).pop(std::move(result));
}

}  // namespace korvel::app
