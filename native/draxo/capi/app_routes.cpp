/*
 * Takes a new routes text either through the current engine or, without one, through a local
 * check, and stores it only after that step accepted it. A refused text leaves the stored routes
 * as they were.
 */
#include "native/draxo/capi/app_routes.h"

#include <sstream>

#include "lib/json/reader.h"
#include "native/draxo/capi/text_bounds.h"

namespace korvel::core::capi {
namespace {

// Why `routes` is not a JSON object whose members are all texts; empty when it is.
std::string routesProblem(const std::string& routes) {
  if (routes.size() > kMaxAppRoutesBytes) {
    return "text longer than " + std::to_string(kMaxAppRoutesBytes) + " bytes";
  }
  json::Result<json::Json> parsed = json::parseStrict(routes);
  if (!parsed) {
    std::ostringstream out;
    out << parsed.error();
    return out.str();
  }
  if (!parsed->is_object()) return "not a JSON object";
  for (const auto& [app, route] : parsed->items()) {
    // Only the top level is walked, so {"a":"x"} passes while {"a":1} or a nested object is
    // refused with the member's name.
    if (!route.is_string()) return "the route of \"" + app + "\" is not a text";
  }
  return {};
}

void store(CoreState& state, const std::string& routes) {
  std::lock_guard lock(state.appRoutesMu);
  state.appRoutes = routes;
}

}  // namespace

std::string setAppRoutes(CoreState& state, const std::string& routes) {
  // Checked before the engine is looked up, so the limit holds on both paths and an engine is
  // never handed a longer text.
  if (routes.size() > kMaxAppRoutesBytes) return "ERR app routes: " + routesProblem(routes);
  auto view = state.runtime.Snapshot();
  if (view.current) {
    auto answer = view.current->SetAppRoutes(routes);
    if (!answer) return "ERR app routes: " + answer.error().message();
    store(state, routes);
    return "OK " + *answer;
  }
  // The empty text is not JSON and would fail the strict parse, so it skips the check and clears
  // the routes.
  if (!routes.empty()) {
    if (std::string problem = routesProblem(routes); !problem.empty()) return "ERR app routes: " + problem;
  }
  store(state, routes);
  return "OK stored (no tunnel yet)";
}

}  // namespace korvel::core::capi
