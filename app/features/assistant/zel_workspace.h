#pragma once

// The assistant's hold on the application frame: the application's root navigator key,
// the route observer of the assistant's workspace, and the wrapper that hosts the
// workspace around every screen.
//
//   Navigator::create({.key = zelNavigatorKey(), .observers = {zelRouteObserver(), ...}});
//   ZelWorkspace::create({.child = screen});
//
// The workspace itself lives with the assistant; until it is there the wrapper shows its
// child unchanged.

#include <memory>

#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The assistant's conversation (one for the process): ZelController::instance().
ZelController& zelController();
// The application's root navigator key (one for the process).
const toolkit::ui::GlobalKeyRef& zelNavigatorKey();
// The assistant workspace's route observer (one for the process).
const std::shared_ptr<toolkit::ui::RouteObserver>& zelRouteObserver();

struct ZelWorkspaceProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class ZelWorkspace final : public toolkit::ui::PropsWidget<ZelWorkspace, toolkit::ui::StatelessWidget, ZelWorkspaceProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
