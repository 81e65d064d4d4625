#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

#include <algorithm>

#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/navigation/modal_barrier.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::toolkit::ui {

ModalRoute::ModalRoute(RouteSettings settings, ModalRouteOptions options)
    : Route(std::move(settings)), _options(std::move(options)) {}

ModalRoute::~ModalRoute() {
  if (_controller) _controller->dispose();
}

ModalRoute* ModalRoute::of(BuildContext& context) {
  const auto* scope = context.dependOnInheritedWidgetOfExactType<ModalScope>();
  return scope ? scope->props.route : nullptr;
}

void ModalRoute::addPopEntry(PopEntry* entry) {
  if (std::find(_popEntries.begin(), _popEntries.end(), entry) == _popEntries.end()) _popEntries.push_back(entry);
}

void ModalRoute::removePopEntry(PopEntry* entry) {
  _popEntries.erase(std::remove(_popEntries.begin(), _popEntries.end(), entry), _popEntries.end());
}

RoutePopDisposition ModalRoute::popDisposition() const {
  for (const PopEntry* entry : _popEntries) {
    if (!entry->canPop()) return RoutePopDisposition::doNotPop;
  }
  return Route::popDisposition();
}

void ModalRoute::onPopInvoked(bool didPop) {
  // Copied: a callback may take its scope away.
  const auto entries = _popEntries;
  for (PopEntry* entry : entries) entry->onPopInvoked(didPop);
}

WidgetPtr ModalRoute::buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child) {
  (void)context;
  (void)animation;
  return child;
}

std::vector<OverlayEntryPtr> ModalRoute::createOverlayEntries() {
  std::weak_ptr<Route> weak = weak_from_this();
  std::vector<OverlayEntryPtr> entries;
  if (!_options.opaque) {
    _barrierEntry = OverlayEntry::make({.builder = [weak](BuildContext&) -> WidgetPtr {
                                          auto route = std::static_pointer_cast<ModalRoute>(weak.lock());
                                          return route ? route->buildBarrier() : nullptr;
                                        },
                                        .debugLabel = "barrier " + settings().name});
    entries.push_back(_barrierEntry);
  }
  _pageEntry = OverlayEntry::make({.builder = [weak](BuildContext& context) -> WidgetPtr {
                                     auto route = std::static_pointer_cast<ModalRoute>(weak.lock());
                                     return route ? route->buildPageEntry(context) : nullptr;
                                   },
                                   .maintainState = _options.maintainState,
                                   .debugLabel = "page " + settings().name});
  entries.push_back(_pageEntry);
  return entries;
}

void ModalRoute::didInstall(bool initial) {
  _controller = std::make_shared<AnimationController>(
      *navigator(), AnimationControllerOptions{.value = initial ? 1.0 : 0.0,
                                               .duration = _options.transitionDuration,
                                               .reverseDuration = _options.reverseTransitionDuration,
                                               .debugLabel = "route " + settings().name});
  _controller->addStatusListener([this](AnimationStatus status) { handleStatus(status); });
  _focusScope = std::make_shared<FocusScopeNode>(FocusNode::Options{.debugLabel = "route " + settings().name});
  if (initial) _focusScope->requestFocus();
  // An initial route is shown at once, so it may hide what is under it from the start.
  _pageEntry->setOpaque(initial && _options.opaque);
}

void ModalRoute::handleStatus(AnimationStatus status) {
  if (status == AnimationStatus::completed && !isExiting()) {
    if (_pageEntry) _pageEntry->setOpaque(_options.opaque);
  } else if (status == AnimationStatus::dismissed && isExiting() && !_startingExit) {
    finishExit();
  }
}

async::Future<void> ModalRoute::didPush() {
  _focusScope->requestFocus();
  return _controller->forward();
}

void ModalRoute::didPopNext(Route& nextRoute) {
  (void)nextRoute;
  if (isCurrent() && _focusScope) _focusScope->requestFocus();
}

void ModalRoute::didPop(std::any result) {
  deliverResult(std::move(result));
  // The routes under it show again while it leaves, and it takes no more presses.
  if (_pageEntry) _pageEntry->setOpaque(false);
  for (const auto& entry : overlayEntries()) entry->markNeedsBuild();
  // A reverse that needs no time ends inside the call; the controller must not be disposed
  // under it, so that case finishes here, after the call.
  _startingExit = true;
  _controller->reverse().ignore();
  _startingExit = false;
  if (_controller->isDismissed()) finishExit();
}

void ModalRoute::dispose() {
  if (_controller) _controller->dispose();
  if (_focusScope) _focusScope->dispose();
  _popEntries.clear();
  _barrierEntry.reset();
  _pageEntry.reset();
  Route::dispose();
}

void ModalRoute::changedInternalState() {
  if (_pageEntry) _pageEntry->markNeedsBuild();
}

WidgetPtr ModalRoute::buildBarrier() {
  const ModalRouteOptions options = _options;
  std::weak_ptr<Route> weak = weak_from_this();
  WidgetPtr barrier = AnimationBuilder::create(
      {.animation = _controller, .builder = [options, weak](BuildContext&, double t, const WidgetPtr&) -> WidgetPtr {
         std::optional<Color> color;
         if (options.barrierColor) color = options.barrierColor->scaleAlpha(std::clamp(t, 0.0, 1.0));
         return ModalBarrier::create({.color = color,
                                      .blurSigma = options.barrierBlurSigma * std::clamp(t, 0.0, 1.0),
                                      .dismissible = options.barrierDismissible,
                                      .onDismiss = [weak] {
                                        auto route = weak.lock();
                                        if (route && route->isCurrent()) route->navigator()->maybePop();
                                      }});
       }});
  return IgnorePointer::create({.ignoring = isExiting(), .child = barrier});
}

WidgetPtr ModalRoute::buildPageEntry(BuildContext& context) {
  (void)context;
  std::weak_ptr<Route> weak = weak_from_this();
  // The page is built under the scope, so that ModalRoute::of finds its route.
  auto page = Builder::create({.builder = [weak](BuildContext& inner) -> WidgetPtr {
    auto route = std::static_pointer_cast<ModalRoute>(weak.lock());
    if (!route) return nullptr;
    WidgetPtr shown = route->buildTransitions(inner, route->_controller, route->buildPage(inner));
    return IgnorePointer::create({.ignoring = route->isExiting(), .child = shown});
  }});
  auto onKey = [weak](FocusNode&, const KeyEvent& event) {
    auto route = weak.lock();
    if (!route || !event.isDown() || event.logicalKey != LogicalKey::escape) return KeyEventResult::ignored;
    if (!route->isCurrent()) return KeyEventResult::ignored;
    return route->navigator()->maybePop() ? KeyEventResult::handled : KeyEventResult::ignored;
  };
  return ModalScope::create(
      {.route = this,
       .child = FocusScope::create({.focusNode = _focusScope, .onKeyEvent = onKey, .child = page})});
}

}  // namespace korvel::toolkit::ui
