#pragma once

// The term of a catalogue price in whole months.
//
//   pricingDurationMonths(pricing) == 1   // a one-month price

#include "app/models/vpn_package_model.h"

namespace korvel::app {

// A positive whole `term` times 12 when `period` begins with "year", as it stands when it
// begins with "month"; otherwise the first "<n> month(s)" in "<term> <period>", else the first
// "<n> year(s)" times 12; else 0. Texts are trimmed and compared in lower case.
int pricingDurationMonths(const Pricing& pricing);

}  // namespace korvel::app
