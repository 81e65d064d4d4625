#pragma once

// A plan chosen on the page: the selection with its side effects, and the "plan_selected"
// analytics event (also sent for a store plan).
//
//   selectWebPlan(page, plan);   // one rebuild, then the event
//   recordPlanSelected(page, /*gateway=*/true, 12, "app.korvelvpn.subscription.12months", "p-12");

#include <optional>
#include <string>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

class SubscriptionPageState;

// "app.korvelvpn." + ("subscription" | "purchase") + "." + ("month" | "<n>months").
std::string gatewayPlanProductId(bool recurring, int months);

// "plan_selected" {"placement": "subscription_page", "product_id", "term_months", "billing":
// "gateway" or "store", "pricing_id" (when given)} through the trial-offer analytics.
void recordPlanSelected(const SubscriptionPageState& page, bool gateway, int months, const std::string& productId,
                        const std::optional<std::string>& pricingId = std::nullopt);

// The tap on a plan button (also while busy): selects it and marks the term picked, keeps the
// linked promo in step, on the shared tariff turns auto-renewal off where shared seats cannot
// renew and clamps the quantity; then the event, and a re-quote of an accepted inline trial
// on the personal tariff.
void selectWebPlan(SubscriptionPageState& page, const Pricing& plan);

}  // namespace korvel::app
