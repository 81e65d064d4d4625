#include "platform/toolkit/ui/widgets/navigation/page_route.h"

#include "platform/toolkit/ui/animation/curved_animation.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

PageRoute::PageRoute(PageRouteOptions options)
    : ModalRoute(std::move(options.settings),
                 ModalRouteOptions{.transitionDuration = options.transitionDuration,
                                   .reverseTransitionDuration = options.reverseTransitionDuration,
                                   .opaque = options.opaque,
                                   .maintainState = options.maintainState,
                                   .barrierDismissible = options.barrierDismissible,
                                   .barrierColor = options.barrierColor,
                                   .barrierBlurSigma = options.barrierBlurSigma}),
      _builder(std::move(options.builder)),
      _transitionsBuilder(std::move(options.transitionsBuilder)) {}

const CurvePtr& PageRoute::slideCurve() { return Curves::fastOutSlowIn; }

WidgetPtr PageRoute::buildPage(BuildContext& context) { return _builder ? _builder(context) : nullptr; }

WidgetPtr PageRoute::buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child) {
  if (_transitionsBuilder) return _transitionsBuilder(context, animation, std::move(child));
  if (!_curved) _curved = std::make_shared<CurvedAnimation>(animation, slideCurve());
  // From the end edge: the right one, the left one in right-to-left text.
  const bool rtl = Directionality::maybeOf(context) == TextDirection::rtl;
  return SlideTransition::create(
      {.animation = _curved, .begin = {rtl ? -1.0 : 1.0, 0}, .end = {0, 0}, .child = std::move(child)});
}

}  // namespace korvel::toolkit::ui
