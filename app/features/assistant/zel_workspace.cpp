#include "app/features/assistant/zel_workspace.h"

#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

ZelController& zelController() { return ZelController::instance(); }

const toolkit::ui::GlobalKeyRef& zelNavigatorKey() {
  static const auto* key = new toolkit::ui::GlobalKeyRef(toolkit::ui::GlobalKey::make("root navigator"));
  return *key;
}

const std::shared_ptr<toolkit::ui::RouteObserver>& zelRouteObserver() {
  static const auto* observer =
      new std::shared_ptr<toolkit::ui::RouteObserver>(std::make_shared<toolkit::ui::RouteObserver>());
  return *observer;
}

toolkit::ui::WidgetPtr ZelWorkspace::build(toolkit::ui::BuildContext&) const {
  return props.child ? props.child : toolkit::ui::SizedBox::shrink();
}

}  // namespace korvel::app
