#include "platform/toolkit/ui/widgets/navigation/route.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

Route::Route(RouteSettings settings) : _settings(std::move(settings)) {}

Route::~Route() = default;

async::Future<std::any> Route::popped() const {
  if (!_completer) throw std::logic_error("Route::popped: the route was never pushed");
  return _completer->future();
}

bool Route::isCurrent() const { return _navigator != nullptr && _navigator->currentRoute().get() == this; }

bool Route::isFirst() const {
  return _navigator != nullptr && !_navigator->history().empty() && _navigator->history().front().get() == this;
}

bool Route::isActive() const {
  if (_navigator == nullptr) return false;
  const auto& history = _navigator->history();
  return std::any_of(history.begin(), history.end(), [this](const RoutePtr& r) { return r.get() == this; });
}

RoutePopDisposition Route::popDisposition() const {
  return isFirst() ? RoutePopDisposition::bubble : RoutePopDisposition::pop;
}

void Route::install(NavigatorState& navigator, bool initial) {
  if (_navigator != nullptr || _completer) throw std::logic_error("Route::install: a route is pushed only once");
  _navigator = &navigator;
  _completer.emplace(WidgetsBinding::of(navigator.context()).executor());
  _entries = createOverlayEntries();
  didInstall(initial);
}

async::Future<void> Route::didPush() {
  async::Completer<void> done(WidgetsBinding::of(_navigator->context()).executor());
  done.complete();
  return done.future();
}

void Route::didPop(std::any result) {
  deliverResult(std::move(result));
  finishExit();
}

void Route::didRemove(std::any result) { deliverResult(std::move(result)); }

void Route::deliverResult(std::any result) {
  _exiting = true;
  if (_completer) _completer->tryComplete(std::move(result));
}

void Route::finishExit() {
  if (_navigator != nullptr) _navigator->finishRoute(*this);
}

void Route::dispose() {
  // A route that goes without a pop still answers its pusher.
  deliverResult({});
  _entries.clear();
  _navigator = nullptr;
}

RoutePredicate routeWithName(std::string name) {
  return [name = std::move(name)](const Route& route) { return route.settings().name == name; };
}

}  // namespace korvel::toolkit::ui
