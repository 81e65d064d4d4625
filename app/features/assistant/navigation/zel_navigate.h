#pragma once

// Opening the screen an assistant action names ("app_open_screen" and its "screen"
// parameter): the page is built for the screen, pushed on the root navigator (zelNavigatorKey)
// as a route named with the screen name, and the action is marked completed. "home" (and
// "services" without a "service_id") returns the root navigator to its first route;
// "restore_purchases" restores the store purchases and shows what came of it. A screen whose
// data is gone raises the error line ("zel_service_unavailable", "zel_catalog_changed").
// Every wait re-checks the panel, the conversation's generation and the account scope: a
// change meanwhile ends the flow without effect. An unknown name, an unmounted navigator or
// a changed account does nothing.
//
//   co_await navigateZelAction(action, zelController(), {.revealNavigation = closeOnNarrow});

#include <functional>

#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct ZelNavigateOptions {
  // Marks the action completed once its screen opened (off for the panel's own copies).
  bool reportCompletion = true;
  // Shows the app's screens before one is opened (the panel closes on narrow windows).
  std::function<void()> revealNavigation;
  // False once the panel that started the flow is gone; unset: always there.
  std::function<bool()> panelExists;
};

// Completes when the screen was pushed (not when it closes) or the flow gave up. The pages
// opened keep the flow's currency test, which reads `controller`: it must outlive them (the
// app passes its one controller, zelController()).
toolkit::async::Task<> navigateZelAction(ZelActionPtr action, ZelController& controller,
                                         ZelNavigateOptions options = {});

}  // namespace korvel::app
