#pragma once

// DiagnosticNavigationObserver: one of the root navigator's observers. It keeps the
// diagnostic context's screen current and records "navigation_changed" with the action
// ("push", "pop" or "replace"); the context the event carries already names the new screen.
//
// A push names the pushed route, a pop the route now on top, a replace the new route. The
// name is the route's name, else the name of the route's kind; other navigator
// notifications are ignored.

#include <string>

#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"

namespace korvel::app {

class DiagnosticNavigationObserver final : public toolkit::ui::NavigatorObserver {
 public:
  void didPush(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didPop(toolkit::ui::Route& route, toolkit::ui::Route* previous) override;
  void didReplace(toolkit::ui::Route* newRoute, toolkit::ui::Route* oldRoute) override;

  // The screen name of a route: its name, else the type name of its kind.
  static std::string screenName(const toolkit::ui::Route& route);
};

}  // namespace korvel::app
