#pragma once

// ModalRoute: a route that blocks what is under it, with an entrance and exit animation
// (an AnimationController on the navigator's tickers, 0 = off screen, 1 = shown). It shows
// two overlay entries: a ModalBarrier (only when it is not opaque: shade, blur, tap to
// dismiss) and its page, built by the subclass and wrapped in buildTransitions.
//
//   class MyRoute final : public ModalRoute {
//     WidgetPtr buildPage(BuildContext& context) override { ... }
//     WidgetPtr buildTransitions(BuildContext&, const AnimationPtr& a, WidgetPtr child) override {
//       return FadeTransition::create({.animation = a, .child = child});
//     }
//   };
//   ModalRoute* route = ModalRoute::of(context);     // the route a widget is shown in
//
// An opaque route hides the routes under it only once its entrance is done (so the page
// under stays visible while the new one slides over it) and again from the start of its
// exit. While leaving, its page and barrier take no presses. Each page is a focus scope
// that takes the focus when the route comes on top (keyboard traversal stays inside the
// top route); Escape inside it asks for a pop (maybePop). The pusher's future completes
// at the start of the exit; the entries go when it ends.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/navigation/route.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"

namespace korvel::toolkit::ui {

using namespace std::chrono_literals;

struct ModalRouteOptions {
  Duration transitionDuration = 300ms;
  // The exit's length; transitionDuration when absent.
  std::optional<Duration> reverseTransitionDuration;
  bool opaque = true;
  // Keep the page's state while another opaque route covers it.
  bool maintainState = true;
  bool barrierDismissible = false;
  std::optional<Color> barrierColor;
  // Blur of what is under a translucent route (Gaussian sigma at the end of the entrance).
  double barrierBlurSigma = 0;
};

// Something on a route's page that has a say in pops (PopScope).
class PopEntry {
 public:
  virtual ~PopEntry() = default;
  virtual bool canPop() const = 0;
  virtual void onPopInvoked(bool didPop) = 0;
};

class ModalRoute : public Route {
 public:
  ModalRoute(RouteSettings settings, ModalRouteOptions options);
  ~ModalRoute() override;

  const ModalRouteOptions& options() const { return _options; }
  bool opaque() const override { return _options.opaque; }

  // The entrance animation (null before install).
  AnimationPtr animation() const { return _controller; }
  AnimationController* controller() const { return _controller.get(); }
  // The focus scope of the page (null before install).
  const FocusScopeNodePtr& focusScope() const { return _focusScope; }

  // The route `context` is shown in (and it rebuilds when that changes); null outside routes.
  static ModalRoute* of(BuildContext& context);

  void addPopEntry(PopEntry* entry);
  void removePopEntry(PopEntry* entry);
  RoutePopDisposition popDisposition() const override;
  void onPopInvoked(bool didPop) override;

  async::Future<void> didPush() override;
  void didPop(std::any result) override;
  void didPopNext(Route& nextRoute) override;
  void dispose() override;

  // Builds the page again (state the page shows changed).
  void changedInternalState();

 protected:
  virtual WidgetPtr buildPage(BuildContext& context) = 0;
  // The page inside its transition; the default shows it as it is.
  virtual WidgetPtr buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child);

  std::vector<OverlayEntryPtr> createOverlayEntries() override;
  void didInstall(bool initial) override;

 private:
  WidgetPtr buildBarrier();
  WidgetPtr buildPageEntry(BuildContext& context);
  void handleStatus(AnimationStatus status);

  ModalRouteOptions _options;
  std::shared_ptr<AnimationController> _controller;
  FocusScopeNodePtr _focusScope;
  OverlayEntryPtr _barrierEntry;
  OverlayEntryPtr _pageEntry;
  std::vector<PopEntry*> _popEntries;
  bool _startingExit = false;
};

struct ModalScopeProps {
  KeyRef key;
  ModalRoute* route = nullptr;
  WidgetPtr child;
};

// Tells the page which route it is in (ModalRoute::of).
class ModalScope final : public PropsWidget<ModalScope, InheritedWidget, ModalScopeProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& old) const override {
    return static_cast<const ModalScope&>(old).props.route != props.route;
  }
};

}  // namespace korvel::toolkit::ui
