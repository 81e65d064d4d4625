#include "app/services/quality/diagnostic_navigation_observer.h"

#include <string>

#include "app/services/quality/client_diagnostics.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

std::string nameOf(const ui::Route* route) { return route != nullptr ? route->settings().name : std::string(); }

void record(const char* action, const ui::Route* route, const ui::Route* other) {
  ClientDiagnostics::record("route_changed", {{"action", action}, {"route", nameOf(route)}, {"other", nameOf(other)}});
}

}  // namespace

void DiagnosticNavigationObserver::didPush(ui::Route& route, ui::Route* previous) { record("push", &route, previous); }
void DiagnosticNavigationObserver::didPop(ui::Route& route, ui::Route* previous) { record("pop", &route, previous); }
void DiagnosticNavigationObserver::didRemove(ui::Route& route, ui::Route* previous) {
  record("remove", &route, previous);
}
void DiagnosticNavigationObserver::didReplace(ui::Route* newRoute, ui::Route* oldRoute) {
  record("replace", newRoute, oldRoute);
}

}  // namespace korvel::app
