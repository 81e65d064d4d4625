#pragma once

// Navigator: a history of routes shown in its own Overlay, the top route in front.
//
//   auto rootNavigatorKey = GlobalKey::make("root navigator");   // the app owns it
//   Navigator::create({.key = rootNavigatorKey,
//                      .initialRoute = "/",
//                      .routes = {{"/", homeBuilder}, {"/settings", settingsBuilder}},
//                      .onGenerateRoute = [](const RouteSettings& s) -> RoutePtr { ... },   // null: unknown
//                      .observers = {routeObserver}});
//   auto& nav = Navigator::of(context);                          // rootNavigator: the outermost
//   auto done = nav.pushNamed("/settings");                      // Future<std::any>: the pop result
//   nav.push(PageRoute::make({.builder = ...}));
//   nav.pop(std::any(42));   nav.maybePop();   nav.canPop();
//   nav.popUntil(routeWithName("/"));
//   nav.pushReplacementNamed("/home");   nav.pushAndRemoveUntil(route, [](const Route&) { return false; });
//   rootNavigatorKey->currentState<NavigatorState>()->pushNamed("/link");   // without a context
//
// Named routes: `routes` first (made into sliding PageRoutes), then onGenerateRoute, then
// onUnknownRoute; a name none of them knows throws std::invalid_argument. An initialRoute
// such as "/a/b" pushes "/", "/a" and "/a/b" (the ones that are known; the last must be).
//
// pop never removes the first route (it answers false instead): a navigator with nothing
// to show is a blank app. maybePop also respects the top route's PopScopes.
//
// The navigator owns the routes' animations (it is their ticker provider). When it goes,
// routes still waiting for a result complete with none.

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator_observer.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"

namespace korvel::toolkit::ui {

using RouteFactory = std::function<RoutePtr(const RouteSettings& settings)>;

struct NavigatorProps {
  KeyRef key;
  std::string initialRoute = "/";
  std::map<std::string, WidgetBuilder> routes;
  RouteFactory onGenerateRoute;
  RouteFactory onUnknownRoute;
  std::vector<NavigatorObserverPtr> observers;
};

class NavigatorState;

class Navigator final : public PropsWidget<Navigator, StatefulWidget, NavigatorProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The nearest (rootNavigator: the outermost) enclosing navigator; throws
  // std::logic_error when there is none.
  static NavigatorState& of(const BuildContext& context, bool rootNavigator = false);
  static NavigatorState* maybeOf(const BuildContext& context, bool rootNavigator = false);
};

class NavigatorState final : public TickerProviderState<Navigator> {
 public:
  ~NavigatorState() override;

  async::Future<std::any> push(RoutePtr route);
  async::Future<std::any> pushNamed(const std::string& name, std::any arguments = {});
  // Pushes `route` and removes the top route once the entrance is done; the old route's
  // pusher gets `result`.
  async::Future<std::any> pushReplacement(RoutePtr route, std::any result = {});
  async::Future<std::any> pushReplacementNamed(const std::string& name, std::any arguments = {}, std::any result = {});
  // Pushes `route` and removes the routes under it down to the first that `keep` accepts.
  async::Future<std::any> pushAndRemoveUntil(RoutePtr route, const RoutePredicate& keep);
  async::Future<std::any> pushNamedAndRemoveUntil(const std::string& name, const RoutePredicate& keep,
                                                  std::any arguments = {});
  // The result typed: nullopt when popped without a T.
  template <class T>
  async::Future<std::optional<T>> pushFor(RoutePtr route) {
    return push(std::move(route)).then([](const std::any& r) { return routeResultAs<T>(r); });
  }

  // Pops the top route with `result`; false (and nothing happens) on the first route.
  bool pop(std::any result = {});
  // Pops unless the top route refuses (PopScope) or is the first; answers whether it popped.
  bool maybePop(std::any result = {});
  bool canPop() const;
  // Pops until `predicate` accepts the top route (or only the first is left).
  void popUntil(const RoutePredicate& predicate);
  // Takes `route` out of the history at once (no exit animation); its pusher gets no result.
  void removeRoute(const RoutePtr& route);

  // The routes, bottom first (not those on their way out).
  const std::vector<RoutePtr>& history() const { return _history; }
  RoutePtr currentRoute() const { return _history.empty() ? nullptr : _history.back(); }
  OverlayState* overlay() const;

  // A route for `settings` from routes / onGenerateRoute / onUnknownRoute (null: unknown).
  RoutePtr generateRoute(const RouteSettings& settings) const;

  void initState() override;
  void dispose() override;
  WidgetPtr build(BuildContext& context) override;

 private:
  friend class Route;
  RoutePtr namedRoute(const std::string& name, std::any arguments) const;
  std::vector<RoutePtr> initialRoutes() const;
  // Installs and shows `route` above the top route and records it (observers next).
  async::Future<void> showPushed(const RoutePtr& route);
  // Takes a route out of the history without its exit and disposes it once `after` is done.
  void removeAfter(const RoutePtr& route, std::any result, const async::Future<void>& after);
  // A route's exit is done: out of the overlay, disposed.
  void finishRoute(Route& route);
  Route* below(const Route& route) const;
  template <class Fn>
  void notify(const Fn& fn) const {
    for (const auto& observer : widget().props.observers) fn(*observer);
  }

  std::vector<RoutePtr> _history;
  // Popped or removed routes whose entries are still shown.
  std::vector<RoutePtr> _leaving;
  GlobalKeyRef _overlayKey = GlobalKey::make("navigator overlay");
};

}  // namespace korvel::toolkit::ui
