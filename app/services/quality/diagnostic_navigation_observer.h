#pragma once

// DiagnosticNavigationObserver: a navigator observer that records route changes for
// diagnostics ("route_changed" with the action and the route names).

#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"

namespace korvel::app {

class DiagnosticNavigationObserver final : public toolkit::ui::NavigatorObserver {
 public:
  void didPush(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didPop(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didRemove(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didReplace(toolkit::ui::Route* newRoute, toolkit::ui::Route* oldRoute) override;
};

}  // namespace korvel::app
