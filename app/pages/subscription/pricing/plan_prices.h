#pragma once

// The price arithmetic of the web plans: a plan's total for a number of locations, the amount
// for the current location count, the one-month price a longer term is compared with, the
// per-month and saving line, and the plan that gets the best-value badge. A price that does
// not parse as a number counts as 0 when multiplied and is shown unchanged otherwise.
//
//   webTotal(plan, 3)                       // "29.97" for a plan at 9.99
//   termValue(texts, "96", "USD", "10", 12) // the per-month and saving line, or none
//   webBestValue(plans)                     // the 12-month plan at 96 against 10 a month

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

class SubscriptionPageState;

// A decimal number as the backend writes prices ("9.99", " 10 "); none when it is not one or
// is not finite.
std::optional<double> parsePriceNumber(std::string_view text);

// The location count the plan prices are for: `_webQuantity` in auto-renewal mode, the
// one-time count in one-time mode.
int webLocationCount(const SubscriptionPageState& page);

// The plan's price (0 when it does not parse) times `count`, as a catalogue price.
std::string webTotal(const Pricing& plan, int count);
// With a number and a location count of 2 or more, the number times the count as a plain
// decimal number; else the text unchanged.
std::string webPlanAmount(const SubscriptionPageState& page, const std::string& amount);
// The price of the first one-month plan of the list in the plan's currency; none without one.
std::optional<std::string> webMonthlyPrice(const std::vector<Pricing>& plans, const Pricing& plan);

// The per-month and saving line: "annual_per_month" {price} · "annual_saving" {percent};
// none without a saving (a one-month term, unparsable or absent texts, no saving of 1 %).
// The per-month price is written like a store price of the template when one is given, else
// in the currency's own form.
std::optional<std::string> termValue(const toolkit::l10n::Localizations& texts, const std::string& amount,
                                     const std::string& currency, const std::optional<std::string>& monthlyPrice,
                                     int months, const std::optional<std::string>& priceTemplate = std::nullopt);

// The plan with the lowest per-month price among those that save against the one-month plan
// (within 0.0001 equal, then more months, then the earlier); none when none saves.
std::optional<Pricing> webBestValue(const std::vector<Pricing>& plans);

// The price shown on a plan button: for a count above 1 the total as a catalogue price; else
// on the shared tariff the short shared form; else the trimmed price as a catalogue price; a
// blank and the currency follow.
std::string webPlanPriceText(const SubscriptionPageState& page, const Pricing& plan, int count);

}  // namespace korvel::app
