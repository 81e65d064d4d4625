#include "app/services/quality/interactions/diagnostic_navigation_observer.h"

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "platform/toolkit/ui/rendering/type_name.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

void changed(const ui::Route* route, const char* action) {
  if (route == nullptr) return;
  try {
    // Setting the screen flushes the counts of the screen being left first.
    ClientDiagnostics::screen(ClientDiagnostics::text(DiagnosticNavigationObserver::screenName(*route), 120));
    ClientDiagnostics::recordEvent("navigation_changed", json::Json{{"action", action}});
  } catch (...) {
    // Navigation goes on whatever the diagnostics do.
  }
}

}  // namespace

std::string DiagnosticNavigationObserver::screenName(const ui::Route& route) {
  const std::string& name = route.settings().name;
  return !name.empty() ? name : ui::shortTypeName(typeid(route));
}

void DiagnosticNavigationObserver::didPush(ui::Route& route, ui::Route* /*previous*/) { changed(&route, "push"); }
// The route that is on top now is the one popped back to.
void DiagnosticNavigationObserver::didPop(ui::Route& /*route*/, ui::Route* previous) { changed(previous, "pop"); }
void DiagnosticNavigationObserver::didReplace(ui::Route* newRoute, ui::Route* /*oldRoute*/) {
  changed(newRoute, "replace");
}

}  // namespace korvel::app
