#include "platform/toolkit/ui/gestures/pointer_router.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

PointerRouter::PointerRouter() = default;
PointerRouter::~PointerRouter() = default;

PointerRouter::RouteId PointerRouter::addRoute(PointerId pointer, Route route, std::optional<Transform> viewToLocal) {
  const RouteId id = _nextId++;
  _routes[pointer].push_back(std::make_shared<Entry>(Entry{id, std::move(route), std::move(viewToLocal)}));
  return id;
}

void PointerRouter::removeFrom(Entries& entries, RouteId id) {
  auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
  if (it == entries.end()) return;
  (*it)->removed = true;
  entries.erase(it);
}

void PointerRouter::removeRoute(PointerId pointer, RouteId id) {
  auto it = _routes.find(pointer);
  if (it == _routes.end()) return;
  removeFrom(it->second, id);
  if (it->second.empty()) _routes.erase(it);
}

PointerRouter::RouteId PointerRouter::addGlobalRoute(Route route) {
  const RouteId id = _nextId++;
  _global.push_back(std::make_shared<Entry>(Entry{id, std::move(route), std::nullopt}));
  return id;
}

void PointerRouter::removeGlobalRoute(RouteId id) { removeFrom(_global, id); }

bool PointerRouter::hasRoutes(PointerId pointer) const { return _routes.count(pointer) != 0; }

void PointerRouter::callAll(const Entries& pass, const PointerEvent& event) {
  for (const auto& entry : pass) {
    if (entry->removed) continue;
    try {
      if (entry->transform) {
        entry->fn(event.transformed(*entry->transform));
      } else {
        entry->fn(event);
      }
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "pointer route");
    }
  }
}

void PointerRouter::route(const PointerEvent& event) {
  // Copies: routes come and go while they are called.
  Entries pass;
  if (auto it = _routes.find(event.pointer); it != _routes.end()) pass = it->second;
  const Entries global = _global;
  callAll(pass, event);
  callAll(global, event);
}

}  // namespace korvel::toolkit::ui
