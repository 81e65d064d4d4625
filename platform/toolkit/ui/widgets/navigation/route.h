#pragma once

// Route: one screen (or dialog, or sheet) in a Navigator's history, shown through overlay
// entries that the route makes. The pusher awaits its result:
//
//   std::any result = co_await Navigator::of(context).push(route);     // empty: popped without one
//   if (auto plan = routeResultAs<Plan>(result)) choose(*plan);
//   // or typed: Future<std::optional<Plan>> f = Navigator::of(context).pushFor<Plan>(route);
//
// Life of a route: install (the navigator gives itself, the route makes its entries and
// its completer) -> didPush (entrance, a future that ends with it) -> ... -> didPop(result)
// (the result is delivered at once; the exit may animate) -> the route calls
// finishExit() when its exit is done, and the navigator takes its entries out and disposes
// it. A route removed without popping (replaced, removed under another) completes with its
// given result (often empty) and is disposed without animating.
//
// The navigator holds routes by shared_ptr; the route's navigator() is null before install
// and after dispose.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"

namespace korvel::toolkit::ui {

class NavigatorState;

struct RouteSettings {
  std::string name;
  std::any arguments;
};

// What a pop request would do with the route on top.
enum class RoutePopDisposition {
  // The route goes.
  pop,
  // Something on the route (a PopScope) refuses.
  doNotPop,
  // The route is the first one: the request is the app's (leave the app).
  bubble,
};

class Route : public std::enable_shared_from_this<Route> {
 public:
  explicit Route(RouteSettings settings = {});
  virtual ~Route();
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  const RouteSettings& settings() const { return _settings; }
  NavigatorState* navigator() const { return _navigator; }
  const std::vector<OverlayEntryPtr>& overlayEntries() const { return _entries; }

  // Completes with the pop result (empty std::any when none). Valid after install.
  async::Future<std::any> popped() const;
  // On top of its navigator's history / at its bottom / in it at all.
  bool isCurrent() const;
  bool isFirst() const;
  bool isActive() const;

  // Whether it hides everything under it once its entrance is done.
  virtual bool opaque() const { return true; }
  // What a maybePop would do (a PopScope can refuse).
  virtual RoutePopDisposition popDisposition() const;
  // Told when a pop was asked of this route: didPop says whether it went.
  virtual void onPopInvoked(bool didPop) { (void)didPop; }

  // ---- called by the navigator ----
  void install(NavigatorState& navigator, bool initial);
  // The entrance; the future ends when it is done (at once for an initial route).
  virtual async::Future<void> didPush();
  // The route leaves with `result`: delivers it, then runs the exit (finishExit at its end).
  virtual void didPop(std::any result);
  // The route was removed without its exit: delivers `result`.
  void didRemove(std::any result);
  // The route above this one went; this is on top again.
  virtual void didPopNext(Route& nextRoute) { (void)nextRoute; }
  // A route was pushed above this one.
  virtual void didPushNext(Route& nextRoute) { (void)nextRoute; }
  // The navigator is done with the route (its entries are out of the overlay).
  virtual void dispose();
  bool isExiting() const { return _exiting; }

 protected:
  // The overlay entries that show the route, back to front (called once, by install).
  virtual std::vector<OverlayEntryPtr> createOverlayEntries() = 0;
  // Called from install after the entries exist (the animation is made here).
  virtual void didInstall(bool initial) { (void)initial; }
  // Ends the exit: the navigator takes the entries out and disposes the route.
  void finishExit();
  // Hands `result` to the pusher (only the first call counts) and marks the route leaving.
  void deliverResult(std::any result);

 private:

  RouteSettings _settings;
  NavigatorState* _navigator = nullptr;
  std::vector<OverlayEntryPtr> _entries;
  std::optional<async::Completer<std::any>> _completer;
  bool _exiting = false;
};

using RoutePtr = std::shared_ptr<Route>;
using RoutePredicate = std::function<bool(const Route& route)>;

// The value of a route result when it holds a T, else nullopt (an empty or other result).
template <class T>
std::optional<T> routeResultAs(const std::any& result) {
  if (const T* value = std::any_cast<T>(&result)) return *value;
  return std::nullopt;
}

// A predicate for popUntil / pushAndRemoveUntil: the route with that name.
RoutePredicate routeWithName(std::string name);

}  // namespace korvel::toolkit::ui
