/*
 * Converts an unpaid order into the payment record the page opens with, and keeps the whole order
 * inside it.
 */
#include "app/pages/subscription/subscription_page.h"

namespace korvel::app {

PendingPayment PendingPayment::fromOrder(const PendingOrder& order) {
  PendingPayment payment;
  // Any tier but "shared", even an empty one, counts as "personal".
  payment.tier = order.vpnTier == "shared" ? "shared" : "personal";
  payment.exitServiceId = order.entryForExit;
  payment.failure = order.lastFailure;
  payment.invoiceId = order.invoiceId;
  // A term of 0 stays unset.
  if (order.termMonths >= 1) payment.termMonths = order.termMonths;
  payment.subscription = order.subscription;
  payment.order = order;
  return payment;
}

}  // namespace korvel::app
