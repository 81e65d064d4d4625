/*
 * Tells whether the order extends an existing exit service with an entry, and whether paying would
 * settle the pending invoice unchanged.
 */
#include "app/pages/subscription/slots/order_target.h"

#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"

namespace korvel::app {

std::optional<int> entryForExit(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  // The page's own exit service wins over the one named by the pending payment.
  if (props.exitServiceId) return props.exitServiceId;
  if (props.pendingPayment) return props.pendingPayment->exitServiceId;
  return std::nullopt;
}

bool entryOrder(const SubscriptionPageState& page) { return entryForExit(page).has_value(); }

// True only when tier, term and kit still match the invoice; referralEligible then refuses the
// balance.
bool paysPendingInvoice(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (!props.pendingPayment || !props.kitUnchanged) return false;
  const PendingPayment& payment = *props.pendingPayment;
  if (payment.shared() != page._sharedTier) return false;
  // Entry orders skip these renewal and promo checks.
  if (!payment.exitServiceId) {
    if (payment.subscription || page._webRecurring || validPromo(page) != nullptr) return false;
  }
  const std::optional<Pricing> plan = selectedWebPlan(page);
  return plan && payment.termMonths && pricingMonths(*plan) == *payment.termMonths;
}

}  // namespace korvel::app
