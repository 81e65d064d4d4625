#pragma once

// NopayOrderPlan: the order that the purchase page is preset with when the user keeps the
// route of a test drive. A single plan orders the exit's package; a pair plan orders two
// services, an entry in the user's country and the exit, starting with the entry's package,
// and carries the single plan of its exit alone for the user who drops the entry.
//
//   std::optional<NopayOrderPlan> plan = buildNopayOrder(carryover, catalogue);
//   if (plan && plan->pair) offerDownsell(*plan->exitOnly);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/carryover/carryover.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// One location of a pair order.
struct NopayOrderLocation {
  std::optional<std::string> cityId;
  std::string groupId;

  friend bool operator==(const NopayOrderLocation&, const NopayOrderLocation&) = default;
};

struct NopayOrderPlan {
  // The wanted city was not in the catalogue and another city of the country was taken.
  bool cityReplaced = false;
  bool pair = false;
  // The package ordered first: the exit's for a single plan, the entry's for a pair plan.
  VpnPackage package;
  // Catalogue group (country) id and city id of that package.
  std::string groupId;
  std::string cityId;
  // Empty for a single plan; the entry then the exit for a pair plan.
  std::vector<NopayOrderLocation> locations;
  int quantity = 1;
  // The exit's two-letter country code in upper case, its country and city names.
  std::string country;
  std::string countryName;
  std::string cityName;
  // Empty for a single plan.
  std::string entryCityName;
  // The home-direct setting to order with (valid country codes only).
  std::optional<CarryoverDirect> direct;
  // For a pair plan, the single plan of its exit alone.
  std::shared_ptr<const NopayOrderPlan> exitOnly;

  // A copy whose package has this pricing list; nothing else changes.
  NopayOrderPlan withPackagePricing(std::vector<Pricing> pricing) const;

  friend bool operator==(const NopayOrderPlan& a, const NopayOrderPlan& b);
};

}  // namespace korvel::app
