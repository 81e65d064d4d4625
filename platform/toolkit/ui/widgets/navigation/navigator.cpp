#include "platform/toolkit/ui/widgets/navigation/navigator.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::toolkit::ui {

std::shared_ptr<StateBase> Navigator::createState() const { return std::make_shared<NavigatorState>(); }

NavigatorState* Navigator::maybeOf(const BuildContext& context, bool rootNavigator) {
  if (rootNavigator) {
    if (auto* root = context.findRootAncestorStateOfType<NavigatorState>()) return root;
  }
  if (auto* self = dynamic_cast<NavigatorState*>(context.element().stateBase())) return self;
  return context.findAncestorStateOfType<NavigatorState>();
}

NavigatorState& Navigator::of(const BuildContext& context, bool rootNavigator) {
  NavigatorState* navigator = maybeOf(context, rootNavigator);
  if (navigator == nullptr) throw std::logic_error("Navigator::of: no Navigator encloses this context");
  return *navigator;
}

NavigatorState::~NavigatorState() = default;

RoutePtr NavigatorState::generateRoute(const RouteSettings& settings) const {
  const auto& p = widget().props;
  if (auto it = p.routes.find(settings.name); it != p.routes.end()) {
    return PageRoute::make({.settings = settings, .builder = it->second});
  }
  if (p.onGenerateRoute) {
    if (RoutePtr route = p.onGenerateRoute(settings)) return route;
  }
  if (p.onUnknownRoute) return p.onUnknownRoute(settings);
  return nullptr;
}

RoutePtr NavigatorState::namedRoute(const std::string& name, std::any arguments) const {
  RoutePtr route = generateRoute({.name = name, .arguments = std::move(arguments)});
  if (!route) throw std::invalid_argument("Navigator: no route named \"" + name + "\"");
  return route;
}

std::vector<RoutePtr> NavigatorState::initialRoutes() const {
  const std::string& name = widget().props.initialRoute;
  std::vector<RoutePtr> routes;
  if (name.size() > 1 && name.front() == '/') {
    // A deep link: its parents first, so that popping walks back up.
    if (RoutePtr home = generateRoute({.name = "/"})) routes.push_back(home);
    for (std::size_t slash = name.find('/', 1); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      if (RoutePtr parent = generateRoute({.name = name.substr(0, slash)})) routes.push_back(parent);
    }
    if (RoutePtr target = generateRoute({.name = name})) {
      routes.push_back(target);
      return routes;
    }
    // An unknown link shows the home route alone.
    routes.clear();
    routes.push_back(namedRoute("/", {}));
    return routes;
  }
  routes.push_back(namedRoute(name, {}));
  return routes;
}

void NavigatorState::initState() {
  for (const RoutePtr& route : initialRoutes()) {
    Route* previous = _history.empty() ? nullptr : _history.back().get();
    route->install(*this, true);
    _history.push_back(route);
    notify([&](NavigatorObserver& o) { o.didPush(*route, previous); });
  }
}

void NavigatorState::dispose() {
  auto routes = _history;
  routes.insert(routes.end(), _leaving.begin(), _leaving.end());
  _history.clear();
  _leaving.clear();
  for (const RoutePtr& route : routes) route->dispose();
  TickerProviderState::dispose();
}

WidgetPtr NavigatorState::build(BuildContext& context) {
  (void)context;
  std::vector<OverlayEntryPtr> entries;
  for (const RoutePtr& route : _history) {
    entries.insert(entries.end(), route->overlayEntries().begin(), route->overlayEntries().end());
  }
  // Only the overlay's first build reads these; later changes go through OverlayState.
  return Overlay::create({.key = _overlayKey, .initialEntries = std::move(entries)});
}

OverlayState* NavigatorState::overlay() const { return _overlayKey->currentState<OverlayState>(); }

Route* NavigatorState::below(const Route& route) const {
  for (std::size_t i = 1; i < _history.size(); ++i) {
    if (_history[i].get() == &route) return _history[i - 1].get();
  }
  return nullptr;
}

async::Future<void> NavigatorState::showPushed(const RoutePtr& route) {
  if (!route) throw std::invalid_argument("Navigator: null route");
  OverlayState* overlayState = overlay();
  if (overlayState == nullptr) throw std::logic_error("Navigator: push before the navigator was built");
  RoutePtr previous = currentRoute();
  route->install(*this, false);
  // Just above the top route, so that entries put over the whole overlay (a banner) stay on top.
  OverlayEntryPtr anchor;
  if (previous && !previous->overlayEntries().empty() && overlayState->contains(*previous->overlayEntries().back())) {
    anchor = previous->overlayEntries().back();
  }
  overlayState->insertAll(route->overlayEntries(), nullptr, anchor);
  _history.push_back(route);
  async::Future<void> entrance = route->didPush();
  if (previous) previous->didPushNext(*route);
  return entrance;
}

async::Future<std::any> NavigatorState::push(RoutePtr route) {
  showPushed(route).ignore();
  Route* previous = below(*route);
  notify([&](NavigatorObserver& o) { o.didPush(*route, previous); });
  return route->popped();
}

async::Future<std::any> NavigatorState::pushNamed(const std::string& name, std::any arguments) {
  return push(namedRoute(name, std::move(arguments)));
}

async::Future<std::any> NavigatorState::pushReplacement(RoutePtr route, std::any result) {
  RoutePtr old = currentRoute();
  async::Future<void> entrance = showPushed(route);
  if (!old) {
    notify([&](NavigatorObserver& o) { o.didPush(*route, nullptr); });
    return route->popped();
  }
  removeAfter(old, std::move(result), entrance);
  notify([&](NavigatorObserver& o) { o.didReplace(route.get(), old.get()); });
  return route->popped();
}

async::Future<std::any> NavigatorState::pushReplacementNamed(const std::string& name, std::any arguments,
                                                             std::any result) {
  return pushReplacement(namedRoute(name, std::move(arguments)), std::move(result));
}

async::Future<std::any> NavigatorState::pushAndRemoveUntil(RoutePtr route, const RoutePredicate& keep) {
  async::Future<void> entrance = showPushed(route);
  notify([&](NavigatorObserver& o) { o.didPush(*route, below(*route)); });
  while (_history.size() > 1) {
    RoutePtr candidate = _history[_history.size() - 2];
    if (keep && keep(*candidate)) break;
    Route* under = below(*candidate);
    removeAfter(candidate, {}, entrance);
    notify([&](NavigatorObserver& o) { o.didRemove(*candidate, under); });
  }
  return route->popped();
}

async::Future<std::any> NavigatorState::pushNamedAndRemoveUntil(const std::string& name, const RoutePredicate& keep,
                                                                std::any arguments) {
  return pushAndRemoveUntil(namedRoute(name, std::move(arguments)), keep);
}

void NavigatorState::removeAfter(const RoutePtr& route, std::any result, const async::Future<void>& after) {
  _history.erase(std::find(_history.begin(), _history.end(), route));
  _leaving.push_back(route);
  route->didRemove(std::move(result));
  std::weak_ptr<StateBase> self = weak_from_this();
  after.onComplete([self, route](const async::Future<void>&) {
    if (auto state = self.lock(); state && state->mounted()) static_cast<NavigatorState&>(*state).finishRoute(*route);
  });
}

bool NavigatorState::canPop() const { return _history.size() > 1; }

bool NavigatorState::pop(std::any result) {
  if (!canPop()) return false;
  RoutePtr route = _history.back();
  _history.pop_back();
  _leaving.push_back(route);
  Route* next = currentRoute().get();
  route->onPopInvoked(true);
  route->didPop(std::move(result));
  if (next != nullptr) next->didPopNext(*route);
  notify([&](NavigatorObserver& o) { o.didPop(*route, next); });
  return true;
}

bool NavigatorState::maybePop(std::any result) {
  RoutePtr route = currentRoute();
  if (!route) return false;
  switch (route->popDisposition()) {
    case RoutePopDisposition::doNotPop:
      route->onPopInvoked(false);
      return false;
    case RoutePopDisposition::bubble:
      return false;
    case RoutePopDisposition::pop:
      break;
  }
  return pop(std::move(result));
}

void NavigatorState::popUntil(const RoutePredicate& predicate) {
  while (canPop() && !predicate(*_history.back())) pop();
}

void NavigatorState::removeRoute(const RoutePtr& route) {
  auto it = std::find(_history.begin(), _history.end(), route);
  if (it == _history.end()) return;
  if (_history.size() == 1) throw std::logic_error("Navigator::removeRoute: the only route cannot be removed");
  const bool wasCurrent = route == _history.back();
  Route* under = below(*route);
  _history.erase(it);
  _leaving.push_back(route);
  route->didRemove({});
  finishRoute(*route);
  if (wasCurrent) currentRoute()->didPopNext(*route);
  notify([&](NavigatorObserver& o) { o.didRemove(*route, under); });
}

void NavigatorState::finishRoute(Route& route) {
  auto it = std::find_if(_leaving.begin(), _leaving.end(), [&](const RoutePtr& r) { return r.get() == &route; });
  if (it == _leaving.end()) return;
  RoutePtr keep = *it;
  _leaving.erase(it);
  for (const OverlayEntryPtr& entry : route.overlayEntries()) entry->remove();
  route.dispose();
}

}  // namespace korvel::toolkit::ui
