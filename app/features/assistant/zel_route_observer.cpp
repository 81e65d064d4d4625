#include "app/features/assistant/zel_route_observer.h"

#include "app/features/assistant/models/zel_action.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace {

std::string screenOf(const toolkit::ui::Route* route) {
  if (route == nullptr) return "home";
  const std::string& name = route->settings().name;
  return name.empty() || name == "/" ? std::string("home") : name;
}

}  // namespace

void ZelRouteObserver::didPush(toolkit::ui::Route& route, toolkit::ui::Route*) {
  _screen = screenOf(&route);
  if (_opened && isZelScreenName(_screen)) _opened(_screen);
}

void ZelRouteObserver::didPop(toolkit::ui::Route&, toolkit::ui::Route* previous) { _screen = screenOf(previous); }

}  // namespace korvel::app
