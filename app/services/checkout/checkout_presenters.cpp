// The checkout entries other subsystems install: the welcome window's offer loader and the
// presenter of notifications with a checkout action.

#include "app/services/checkout/checkout_action.h"
#include "app/services/checkout/trial_welcome.h"

namespace korvel::app {

namespace {

TrialWelcome::Loader& loader() {
  static auto* value = new TrialWelcome::Loader();
  return *value;
}

CheckoutNotificationPresenter& presenter() {
  static auto* value = new CheckoutNotificationPresenter();
  return *value;
}

}  // namespace

toolkit::async::Future<std::optional<TrialOffer>> TrialWelcome::loadWindowOffer() {
  if (const Loader& load = loader()) return load();
  return toolkit::async::makeReadyFuture(std::optional<TrialOffer>());
}

void TrialWelcome::setWindowOfferLoader(Loader value) { loader() = std::move(value); }

toolkit::async::Future<void> showNotificationWithCheckout(toolkit::ui::BuildContext& context,
                                                          CheckoutNotification notification) {
  if (const CheckoutNotificationPresenter& show = presenter()) return show(context, notification);
  return toolkit::async::makeReadyFuture();
}

void setCheckoutNotificationPresenter(CheckoutNotificationPresenter value) { presenter() = std::move(value); }

const CheckoutNotificationPresenter& checkoutNotificationPresenter() { return presenter(); }

}  // namespace korvel::app
