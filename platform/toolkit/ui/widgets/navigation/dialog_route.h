#pragma once

// showDialog: a modal dialog over a shaded (and optionally blurred) backdrop, centred,
// fading in; the future gives the value it was popped with (empty when dismissed).
//
//   auto choice = co_await showDialog(context, {.builder = [](BuildContext& c) {
//       return ... onTap: [&c] { Navigator::of(c).pop(std::any(true)); } ... }});
//   if (routeResultAs<bool>(choice).value_or(false)) ...
//
// A tap on the barrier outside the dialog pops it without a value when barrierDismissible;
// otherwise the barrier takes the tap and the dialog stays. The dialog goes on the root
// navigator unless useRootNavigator is false.

#include <any>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"

namespace korvel::toolkit::ui {

struct DialogOptions {
  WidgetBuilder builder;
  bool barrierDismissible = true;
  std::optional<Color> barrierColor = Color(0x8A000000);
  double barrierBlurSigma = 0;
  bool useRootNavigator = true;
  RouteSettings settings;
  Duration transitionDuration = 150ms;
};

class DialogRoute final : public ModalRoute {
 public:
  explicit DialogRoute(DialogOptions options);

 protected:
  WidgetPtr buildPage(BuildContext& context) override;
  WidgetPtr buildTransitions(BuildContext& context, const AnimationPtr& animation, WidgetPtr child) override;

 private:
  WidgetBuilder _builder;
};

async::Future<std::any> showDialog(BuildContext& context, DialogOptions options);

}  // namespace korvel::toolkit::ui
