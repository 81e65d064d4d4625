/*
 * Stores the chosen plan in one rebuild and reports it afterwards. The order matters: on the
 * shared tariff the selection may switch auto-renewal off, and the product id in the event is
 * built from the mode that results.
 */
#include "app/pages/subscription/pricing/plan_selection.h"

#include <algorithm>

#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/promo/page_promo.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/json/json.h"

namespace korvel::app {

std::string gatewayPlanProductId(bool recurring, int months) {
  return std::string("app.korvelvpn.") + (recurring ? "subscription" : "purchase") + "." +
         (months == 1 ? std::string("month") : std::to_string(months) + "months");
}

void recordPlanSelected(const SubscriptionPageState& page, bool gateway, int months, const std::string& productId,
                        const std::optional<std::string>& pricingId) {
  (void)page;
  json::Json props{{"placement", "subscription_page"},
                   {"product_id", productId},
                   {"term_months", months},
                   {"billing", gateway ? "gateway" : "store"}};
  // Left out entirely when absent, rather than sent as null.
  if (pricingId) props["pricing_id"] = *pricingId;
  TrialOfferAnalytics::recordEvent("plan_selected", props).ignore();
}

void selectWebPlan(SubscriptionPageState& page, const Pricing& plan) {
  page.rebuild([&] {
    page._selectedPricingId = plan.pricingId;
    page._termPicked = true;
    // Receives only the page, so the new plan id has to be stored before this call.
    syncLinkedPromoToTerm(page);
    if (page._sharedTier) {
      if (!sharedAutoRenew(page)) page._webRecurring = false;
      // std::clamp is undefined when the upper bound is below the lower, so a maximum of 0 is
      // lifted to 1. A quantity of 5 with a maximum of 3 becomes 3.
      page._webQuantity = std::clamp(page._webQuantity, 1, std::max(1, sharedWebMaxQuantity(page)));
    }
  });
  const int months = pricingMonths(plan);
  recordPlanSelected(page, /*gateway=*/true, months, gatewayPlanProductId(page._webRecurring, months), plan.pricingId);
  if (page._acceptedTrial && inlineTrialInForm(page) && !page._sharedTier) {
    requoteAcceptedTrial(page.self(), *page._acceptedTrial, months).ignore();
  }
}

}  // namespace korvel::app
