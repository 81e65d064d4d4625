#pragma once

// showNotificationWithCheckout: shows a notification's text (a tapped reminder, a notice)
// together with its checkout action. The root state installs the presenter (the notice
// sheet with the checkout button, app/pages/checkout_actions); without one nothing is shown
// and the call completes at once.
//
//   co_await showNotificationWithCheckout(context, {.time = firedAt, .body = body,
//       .categoryName = "renewal", .payload = payload, .kind = "reminder", .title = title,
//       .local = true});

#include <functional>
#include <optional>
#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

struct CheckoutNotification {
  std::optional<time::WallTime> time;
  std::string body;
  std::string categoryName;
  std::string payload;
  std::string kind;
  std::string title;
  bool local = false;
  // The notice's service, invoice and server template key, when it names them.
  std::optional<std::string> serviceId;
  std::optional<std::string> invoiceId;
  std::optional<std::string> key;
};

using CheckoutNotificationPresenter =
    std::function<toolkit::async::Future<void>(toolkit::ui::BuildContext& context, const CheckoutNotification&)>;

toolkit::async::Future<void> showNotificationWithCheckout(toolkit::ui::BuildContext& context,
                                                          CheckoutNotification notification);
void setCheckoutNotificationPresenter(CheckoutNotificationPresenter presenter);
// The presenter installed now (empty while none is).
const CheckoutNotificationPresenter& checkoutNotificationPresenter();

}  // namespace korvel::app
