#pragma once

// MyNavigator: the two ways the app pushes a page, and its pop.
//
//   auto chosen = MyNavigator::pushToRight<Plan>(context, "Change Location Page", page);
//   MyNavigator::pushToOpacity(context, "Login Page", page);       // Future<std::any>
//   MyNavigator::pop(context, std::any(plan));                     // not on the first route
//
// pushToRight slides a full-screen page in with the toolkit's default page transition;
// outside TV mode it first takes the keyboard focus away (which also closes an on-screen
// keyboard), in TV mode the remote's focus position is left where it is. pushToOpacity lays
// a translucent route over the screen, which stays visible and keeps its state: a blur of
// what lies below (sigma 5) under a faint tint of the accent colour, the page on top; the
// whole content fades in on an ease-in-out curve and the page fades once more on the plain
// route animation, so the blur arrives first (300 ms each way).
//
// Route names are fixed labels per page: the navigation observer reports them as screen
// names and some flows look for pages by name.

#include <any>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {

class MyNavigator {
 public:
  static constexpr toolkit::ui::Duration kOpacityTransition = std::chrono::milliseconds(300);
  static constexpr double kOpacityBlurSigma = 5;
  static constexpr double kOpacityTintOpacity = 0.01;

  // The routes the pushes use.
  static std::shared_ptr<toolkit::ui::PageRoute> rightRoute(std::string routeName, toolkit::ui::WidgetPtr page);
  static std::shared_ptr<toolkit::ui::PageRoute> opacityRoute(std::string routeName, toolkit::ui::WidgetPtr page);

  // Complete with the pop result (empty when popped without one).
  static toolkit::async::Future<std::any> pushToRight(toolkit::ui::BuildContext& context, std::string routeName,
                                                      toolkit::ui::WidgetPtr page);
  static toolkit::async::Future<std::any> pushToOpacity(toolkit::ui::BuildContext& context, std::string routeName,
                                                        toolkit::ui::WidgetPtr page);
  // Typed: none when popped without a T.
  template <class T>
  static toolkit::async::Future<std::optional<T>> pushToRight(toolkit::ui::BuildContext& context,
                                                              std::string routeName, toolkit::ui::WidgetPtr page) {
    return pushToRight(context, std::move(routeName), std::move(page)).then([](const std::any& r) {
      return toolkit::ui::routeResultAs<T>(r);
    });
  }
  template <class T>
  static toolkit::async::Future<std::optional<T>> pushToOpacity(toolkit::ui::BuildContext& context,
                                                                std::string routeName, toolkit::ui::WidgetPtr page) {
    return pushToOpacity(context, std::move(routeName), std::move(page)).then([](const std::any& r) {
      return toolkit::ui::routeResultAs<T>(r);
    });
  }

  // Pops the nearest navigator with the result when it can; on its first route nothing
  // happens.
  static void pop(toolkit::ui::BuildContext& context, std::any result = {});
};

}  // namespace korvel::app
