#pragma once

// What the main button of an assistant card does on this device, for every action the app
// does not carry out on the tunnel itself: "app_open_screen" opens its screen
// (navigateZelAction); an order first resolves the checkout context, then, like every other
// server action, is confirmed with the server (ZelController::act); a confirmed "service_"
// action waits for the active services to be refreshed so that the home screen shows the
// change. Orders are never sold through an app store here: the checkout context always says
// web checkout, and a confirmed order's result carries the payment link the card's pay
// button hands to startZelCheckout.
//
//   if (!isZelDeviceKind(action->kind) || action->kind == zel_kind::appOpenScreen)
//     co_await runZelAction(action, zelController(), {.revealNavigation = close, .atEnd = scrollDown});

#include <functional>

#include "app/features/assistant/navigation/zel_navigate.h"
#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ZelDispatchOptions {
  std::function<void()> revealNavigation;
  std::function<bool()> panelExists;
  // Called when a server action has ended (the panel scrolls its messages to the end).
  std::function<void()> atEnd;
};

// An order: its kind begins with "order_". A renewal: "order_renew", or a "purpose" parameter
// of "renewal".
bool isZelOrder(const ZelAction& action);
bool isZelRenewal(const ZelAction& action);

// Completes when the flow has ended. A device action other than opening a screen is left to
// the caller (nothing happens).
toolkit::async::Task<> runZelAction(ZelActionPtr action, ZelController& controller, ZelDispatchOptions options = {});

}  // namespace korvel::app
