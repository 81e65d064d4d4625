#include "app/pages/subscription/subscription_page.h"

#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

std::shared_ptr<toolkit::ui::StateBase> SubscriptionPage::createState() const {
  return std::make_shared<SubscriptionPageState>();
}

PendingPayment PendingPayment::fromOrder(const PendingOrder& order) {
  PendingPayment payment;
  payment.tier = order.vpnTier == "shared" ? "shared" : "personal";
  payment.exitServiceId = order.entryForExit;
  payment.failure = order.lastFailure;
  payment.invoiceId = order.invoiceId;
  if (order.termMonths >= 1) payment.termMonths = order.termMonths;
  payment.subscription = order.subscription;
  payment.order = order;
  return payment;
}

}  // namespace korvel::app
