/*
 * Copies a plan with new pricing and compares plans by value, following the exitOnly pointer to
 * the plan behind it.
 */
#include "app/features/nopay/price/nopay_order_plan.h"

#include <tuple>
#include <utility>

namespace korvel::app {

// The copy shares exitOnly with the original, so that plan keeps its old pricing.
NopayOrderPlan NopayOrderPlan::withPackagePricing(std::vector<Pricing> pricing) const {
  NopayOrderPlan copy = *this;
  copy.package.pricing = std::move(pricing);
  return copy;
}

bool operator==(const NopayOrderPlan& a, const NopayOrderPlan& b) {
  const auto fields = [](const NopayOrderPlan& p) {
    return std::tie(p.cityReplaced, p.pair, p.package, p.groupId, p.cityId, p.locations, p.quantity, p.country,
                    p.countryName, p.cityName, p.entryCityName, p.direct);
  };
  if (fields(a) != fields(b)) return false;
  // With a null on either side, the plans are equal only if both are null.
  if (!a.exitOnly || !b.exitOnly) return a.exitOnly == b.exitOnly;
  return *a.exitOnly == *b.exitOnly;
}

}  // namespace korvel::app
