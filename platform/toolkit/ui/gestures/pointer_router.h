#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

// Hands every event of a pointer to the recognizers tracking it, whatever the hit test
// says later in the gesture (a finger that slides off a button still belongs to it).
//
// route(event) calls the pointer's routes in the order they were added, then the global
// routes. A route removed during routing is not called afterwards; one added waits for the
// next event. An exception from a route goes to the unhandled-error handler and routing
// goes on.
class PointerRouter {
 public:
  using Route = std::function<void(const PointerEvent&)>;
  using RouteId = std::uint64_t;

  PointerRouter();
  ~PointerRouter();
  PointerRouter(const PointerRouter&) = delete;
  PointerRouter& operator=(const PointerRouter&) = delete;

  // With a transform, the route sees the event in that space's local coordinates.
  RouteId addRoute(PointerId pointer, Route route, std::optional<Transform> viewToLocal = std::nullopt);
  void removeRoute(PointerId pointer, RouteId id);
  RouteId addGlobalRoute(Route route);
  void removeGlobalRoute(RouteId id);

  bool hasRoutes(PointerId pointer) const;
  void route(const PointerEvent& event);

 private:
  struct Entry {
    RouteId id;
    Route fn;
    std::optional<Transform> transform;
    bool removed = false;
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  static void removeFrom(Entries& entries, RouteId id);
  static void callAll(const Entries& pass, const PointerEvent& event);

  RouteId _nextId = 1;
  std::map<PointerId, Entries> _routes;
  Entries _global;
};

}  // namespace korvel::toolkit::ui
