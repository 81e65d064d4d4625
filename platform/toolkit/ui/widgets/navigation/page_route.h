#pragma once

// PageRoute: a full-screen route built from a builder; by default it slides in from the
// right edge (the left one under right-to-left Directionality) and out again, over 300 ms
// on a fast-out-slow-in curve.
//
//   nav.push(PageRoute::make({.settings = {.name = "/settings"}, .builder = [](BuildContext&) { ... }}));
//   // translucent: what is under it stays visible, shaded and blurred
//   nav.push(PageRoute::make({.builder = ..., .opaque = false,
//                             .barrierColor = Color(0x66000000), .barrierBlurSigma = 8}));
//   // own transition
//   PageRoute::make({.builder = ..., .transitionsBuilder = [](BuildContext&, const AnimationPtr& a, WidgetPtr child) {
//       return FadeTransition::create({.animation = a, .child = child}); }})
//
// The slide moves by the page's own width (fractions of its size), so it needs no layout
// information.

#include <functional>

#include "platform/toolkit/ui/animation/curves/curve.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::toolkit::ui {

using RouteTransitionsBuilder =
    std::function<WidgetPtr(BuildContext& context, const AnimationPtr& animation, WidgetPtr child)>;

struct PageRouteOptions {
  RouteSettings settings;
  WidgetBuilder builder;
  RouteTransitionsBuilder transitionsBuilder;
  bool opaque = true;
  bool maintainState = true;
  Duration transitionDuration = 300ms;
  std::optional<Duration> reverseTransitionDuration;
  bool barrierDismissible = false;
  std::optional<Color> barrierColor;
  double barrierBlurSigma = 0;
};

class PageRoute final : public ModalRoute {
 public:
  explicit PageRoute(PageRouteOptions options);
  static std::shared_ptr<PageRoute> make(PageRouteOptions options) {
    return std::make_shared<PageRoute>(std::move(options));
  }

  // The curve of the default slide.
  static const CurvePtr& slideCurve();

 protected:
  WidgetPtr buildPage(BuildContext& context) override;
  WidgetPtr buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child) override;

 private:
  WidgetBuilder _builder;
  RouteTransitionsBuilder _transitionsBuilder;
  AnimationPtr _curved;
};

}  // namespace korvel::toolkit::ui
