#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"

namespace korvel::toolkit::ui {

DialogRoute::DialogRoute(DialogOptions options)
    : ModalRoute(std::move(options.settings), ModalRouteOptions{.transitionDuration = options.transitionDuration,
                                                                .opaque = false,
                                                                .barrierDismissible = options.barrierDismissible,
                                                                .barrierColor = options.barrierColor,
                                                                .barrierBlurSigma = options.barrierBlurSigma}),
      _builder(std::move(options.builder)) {}

WidgetPtr DialogRoute::buildPage(BuildContext& context) {
  // Centred and kept clear of system bars; only the dialog itself takes presses, the rest
  // of the view goes to the barrier under it.
  return SafeArea::create({.child = Center::create({.child = _builder ? _builder(context) : nullptr})});
}

WidgetPtr DialogRoute::buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child) {
  (void)context;
  return FadeTransition::create({.animation = animation, .child = std::move(child)});
}

async::Future<std::any> showDialog(BuildContext& context, DialogOptions options) {
  NavigatorState& navigator = Navigator::of(context, options.useRootNavigator);
  return navigator.push(std::make_shared<DialogRoute>(std::move(options)));
}

}  // namespace korvel::toolkit::ui
