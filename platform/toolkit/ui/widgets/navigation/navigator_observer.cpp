#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"

#include <algorithm>

namespace korvel::toolkit::ui {

void RouteObserver::subscribe(RouteAware* aware, Route& route) {
  auto& list = _subscribers[&route];
  if (std::find(list.begin(), list.end(), aware) != list.end()) return;
  list.push_back(aware);
  aware->didPush();
}

void RouteObserver::unsubscribe(RouteAware* aware) {
  for (auto it = _subscribers.begin(); it != _subscribers.end();) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), aware), list.end());
    it = list.empty() ? _subscribers.erase(it) : std::next(it);
  }
}

std::vector<RouteAware*> RouteObserver::subscribersOf(const Route* route) const {
  auto it = _subscribers.find(route);
  return it == _subscribers.end() ? std::vector<RouteAware*>{} : it->second;
}

void RouteObserver::didPush(Route& route, Route* previous) {
  (void)route;
  for (RouteAware* aware : subscribersOf(previous)) aware->didPushNext();
}

void RouteObserver::didPop(Route& route, Route* previous) {
  for (RouteAware* aware : subscribersOf(&route)) aware->didPop();
  // The popped route is gone: forget its subscribers (they may not unsubscribe before it is freed).
  _subscribers.erase(&route);
  for (RouteAware* aware : subscribersOf(previous)) aware->didPopNext();
}

void RouteObserver::didRemove(Route& route, Route* previous) {
  (void)previous;
  for (RouteAware* aware : subscribersOf(&route)) aware->didPop();
  _subscribers.erase(&route);
}

void RouteObserver::didReplace(Route* newRoute, Route* oldRoute) {
  (void)newRoute;
  if (oldRoute == nullptr) return;
  for (RouteAware* aware : subscribersOf(oldRoute)) aware->didPop();
  _subscribers.erase(oldRoute);
}

}  // namespace korvel::toolkit::ui
