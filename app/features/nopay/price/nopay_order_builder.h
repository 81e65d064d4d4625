#pragma once

// The order builder: turns what is known about a tested route into the order plan the
// purchase page is preset with — from the backend's carry-over and the location catalogue,
// from the carry-over alone with a synthetic package priced by the offer's hint (when the
// catalogue cannot be had or lacks the package), or from the places the user saw. Every
// builder answers none when it cannot build.
//
//   std::optional<NopayOrderPlan> plan = buildNopayOrder(carryover, catalogue);
//   if (!plan) plan = buildNopayOrderFromCarryoverWithoutCatalog(carryover, tested, inputs);

#include <optional>
#include <string_view>
#include <vector>

#include "app/features/nopay/carryover/carryover.h"
#include "app/features/nopay/price/nopay_order_plan.h"
#include "app/features/nopay/price/nopay_price_inputs.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// The prefix of synthetic pricing ids; the purchase page replaces such prices from the
// catalogue when it can load it.
inline constexpr std::string_view kNopaySyntheticPricingPrefix = "nopay_synth_";

// The exit-only package (else the exit's) found in the catalogue by id; a pair plan when the
// carry-over is a pair whose entry has a city id and a package the catalogue holds.
std::optional<NopayOrderPlan> buildNopayOrder(const Carryover& carryover, const std::vector<VpnCountry>& catalogue);

// The same ids with synthetic packages, each priced with the hint's price of one service.
// None unless group id, city id and package id are known and the hint's one price is a
// positive number. The home-direct setting is the carry-over's, else the tested one.
std::optional<NopayOrderPlan> buildNopayOrderFromCarryoverWithoutCatalog(
    const Carryover& carryover, const std::optional<CarryoverDirect>& testedDirect,
    const std::optional<NopayPriceInputs>& inputs);

// A single plan in the catalogue country of that code: the priced package of the named city
// (names compared without a variant number, blanks or case), else the country's default
// package, else its first priced one; cityReplaced when a named city was not found.
std::optional<NopayOrderPlan> buildNopayOrderFromExit(const std::vector<VpnCountry>& catalogue,
                                                      std::string_view cityName, std::string_view countryCode,
                                                      std::string_view countryName, std::string_view language,
                                                      const std::optional<CarryoverDirect>& direct = std::nullopt);

// The pair of the entry place and the exit plan; the exit plan itself when the entry cannot
// be placed in the catalogue.
NopayOrderPlan buildNopayPairFromPlaces(const std::vector<VpnCountry>& catalogue, std::string_view entryCityName,
                                        std::string_view entryCountryCode, std::string_view entryCountryName,
                                        const NopayOrderPlan& exitPlan, std::string_view language);

}  // namespace korvel::app
