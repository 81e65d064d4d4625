#pragma once

// The payment of an assistant order: a card's pay button hands its payment link here, the
// checkout window opens on it, and the outcome decides what the panel shows. One payment
// at a time: while one runs, zelPaying() is true and a second start does nothing.
//
//   if (!zelPaying()) startZelCheckout(paymentUrl, zelController(), {.revealNavigation = close}).ignore();
//
// Outcomes (CheckoutWindow::openPayment): `failed` (or a failure to open) raises
// "unexpected_error", `cancel` raises "checkout_cancelled"; `success`, `closed` and
// `external` refresh the active services. The payment counts as made on `success`, and on
// `closed` or `external` when the refreshed services hold one that was not there when the
// window opened (the external browser never reports success). A payment made shows the
// navigation, returns the root navigator (zelNavigatorKey) to its first route and offers the
// invitation (InviteAfterPayment::afterPayment with the trigger `gateway`). A conversation
// reset or an account change meanwhile (the controller's generation and the account scope)
// makes the outcome change nothing.

#include <functional>
#include <memory>
#include <string>

#include "app/features/assistant/zel_controller.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

struct ZelCheckoutHooks {
  // Shows the app's screens before returning to the first one (the panel closes on narrow
  // windows); unset: nothing.
  std::function<void()> revealNavigation;
  // False once the panel that started the payment is gone; unset: always there.
  std::function<bool()> panelExists;
};

// A payment from the panel is running (the pay buttons are disabled meanwhile).
bool zelPaying();
// Notifies when zelPaying() changes (the cards rebuild on it).
toolkit::async::ChangeNotifier& zelPayingNotifier();

// The root navigator of zelNavigatorKey while it is mounted.
std::weak_ptr<toolkit::ui::NavigatorState> zelRootNavigator();

// Pays through the checkout window; completes when the checkout has ended (at once while
// another payment runs). Never fails toward the caller.
toolkit::async::Task<> startZelCheckout(std::string paymentUrl, ZelController& controller, ZelCheckoutHooks hooks = {});

}  // namespace korvel::app
