#include "app/utils/navigation/my_navigator.h"

#include <memory>

#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/ui/animation/curved_animation.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"

namespace korvel::app {

using namespace toolkit::ui;

namespace {

WidgetBuilder pageBuilder(WidgetPtr page) {
  return [page = std::move(page)](BuildContext&) { return page; };
}

// The blur over the screen below, the page on top; the page fades on the plain animation
// inside the whole content's eased fade.
WidgetPtr opacityTransition(BuildContext& context, const AnimationPtr& animation, WidgetPtr page) {
  const Color tint = Theme::of(context).colorScheme.primary.withOpacity(MyNavigator::kOpacityTintOpacity);
  WidgetPtr blur = BackdropFilter::create({.sigmaX = MyNavigator::kOpacityBlurSigma,
                                           .sigmaY = MyNavigator::kOpacityBlurSigma,
                                           .child = ColoredBox::create({.color = tint})});
  WidgetPtr content = Stack::create({.fit = StackFit::expand,
                                     .children = {std::move(blur),
                                                  FadeTransition::create({.animation = animation, .child = std::move(page)})}});
  return FadeTransition::create(
      {.animation = std::make_shared<CurvedAnimation>(animation, Curves::easeInOut), .child = std::move(content)});
}

}  // namespace

std::shared_ptr<PageRoute> MyNavigator::rightRoute(std::string routeName, WidgetPtr page) {
  return PageRoute::make({.settings = {.name = std::move(routeName)}, .builder = pageBuilder(std::move(page))});
}

std::shared_ptr<PageRoute> MyNavigator::opacityRoute(std::string routeName, WidgetPtr page) {
  return PageRoute::make({.settings = {.name = std::move(routeName)},
                          .builder = pageBuilder(std::move(page)),
                          .transitionsBuilder = opacityTransition,
                          .opaque = false,
                          .transitionDuration = kOpacityTransition,
                          .reverseTransitionDuration = kOpacityTransition});
}

toolkit::async::Future<std::any> MyNavigator::pushToRight(BuildContext& context, std::string routeName, WidgetPtr page) {
  if (!TvDevice::isOn()) FocusScope::of(context).unfocus();
  return Navigator::of(context).push(rightRoute(std::move(routeName), std::move(page)));
}

toolkit::async::Future<std::any> MyNavigator::pushToOpacity(BuildContext& context, std::string routeName,
                                                            WidgetPtr page) {
  return Navigator::of(context).push(opacityRoute(std::move(routeName), std::move(page)));
}

void MyNavigator::pop(BuildContext& context, std::any result) {
  NavigatorState& navigator = Navigator::of(context);
  if (navigator.canPop()) navigator.pop(std::move(result));
}

}  // namespace korvel::app
