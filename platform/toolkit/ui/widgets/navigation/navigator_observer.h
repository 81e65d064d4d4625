#pragma once

// NavigatorObserver: told about every change of a navigator's history (analytics, the
// app's "which page is on top" tracking). `previous` is the route under the one concerned
// (null when none). Calls happen after the history changed.
//
//   class Tracker : public NavigatorObserver {
//     void didPush(Route& route, Route* previous) override { log(route.settings().name); }
//   };
//   Navigator::create({.observers = {tracker}, ...});
//
// RouteObserver<R> tells subscribed RouteAware objects when their own route is covered or
// uncovered (a page pausing its animations while another page is on top).
//
//   routeObserver->subscribe(this, *ModalRoute::of(context));    // in didChangeDependencies
//   routeObserver->unsubscribe(this);                            // in dispose

#include <map>
#include <memory>
#include <vector>

#include "platform/toolkit/ui/widgets/navigation/route.h"

namespace korvel::toolkit::ui {

class NavigatorObserver {
 public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(Route& route, Route* previous) { (void)route, (void)previous; }
  virtual void didPop(Route& route, Route* previous) { (void)route, (void)previous; }
  virtual void didRemove(Route& route, Route* previous) { (void)route, (void)previous; }
  virtual void didReplace(Route* newRoute, Route* oldRoute) { (void)newRoute, (void)oldRoute; }
};

using NavigatorObserverPtr = std::shared_ptr<NavigatorObserver>;

class RouteAware {
 public:
  virtual ~RouteAware() = default;
  // Its route was pushed (and it is on top).
  virtual void didPush() {}
  // Its route was popped.
  virtual void didPop() {}
  // A route was pushed over its route.
  virtual void didPushNext() {}
  // The route over its route was popped: it is on top again.
  virtual void didPopNext() {}
};

class RouteObserver final : public NavigatorObserver {
 public:
  void subscribe(RouteAware* aware, Route& route);
  // From every route it was subscribed to.
  void unsubscribe(RouteAware* aware);

  void didPush(Route& route, Route* previous) override;
  void didPop(Route& route, Route* previous) override;
  void didRemove(Route& route, Route* previous) override;
  void didReplace(Route* newRoute, Route* oldRoute) override;

 private:
  // Copies, since a callback may subscribe or unsubscribe.
  std::vector<RouteAware*> subscribersOf(const Route* route) const;

  std::map<const Route*, std::vector<RouteAware*>> _subscribers;
};

}  // namespace korvel::toolkit::ui
