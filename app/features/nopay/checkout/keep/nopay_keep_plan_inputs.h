#pragma once

// What the keep-and-buy flow reads off the test drive for an order and its events: the price
// text an event carries, and the home-direct setting the user tested.
//
//   std::optional<std::string> price = nopayPriceShown(view.prices, plan);   // "4.99 USD"
//   std::optional<CarryoverDirect> direct = nopayTestedDirect(view, cart);

#include <cstddef>
#include <optional>
#include <string>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/checkout/cart/nopay_test_cart.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/price/nopay_order_plan.h"
#include "app/features/nopay/price/nopay_price_strings.h"

namespace korvel::app {

inline constexpr std::size_t kNopayPriceShownChars = 32;

// The pair price for a pair plan when known, else the single price, else the plan package's
// first pricing as "<price> <currency>"; none without any; at most 32 characters.
std::optional<std::string> nopayPriceShown(const std::optional<NopayPriceStrings>& prices,
                                           const std::optional<NopayOrderPlan>& plan);

// The view's home country (trimmed, upper case) unless empty or "UNKNOWN", with the view's
// local-direct flag; else the cart's setting; else none.
std::optional<CarryoverDirect> nopayTestedDirect(const NopayHomeView& view, const std::optional<NopayTestCart>& cart);

}  // namespace korvel::app
