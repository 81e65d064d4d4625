#pragma once

// The test drive's country-code rules: which texts count as a real two-letter country code,
// the home-direct setting with a normalised code, and the code that seeds the checkout's
// country.
//
//   nopayIsoCountry(" de ") == true;   nopayIsoCountry("ZZ") == false
//   nopayCheckoutCountrySeed(viewCountry, directCountry) == "DE"

#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/carryover/carryover.h"

namespace korvel::app {

// The text, trimmed and in upper case, is two letters A-Z and neither "ZZ" nor "XX"
// (placeholders for an unknown country). None counts as empty.
bool nopayIsoCountry(std::optional<std::string_view> text);

// The setting with its country trimmed and in upper case; none when there is no setting or
// its country is no real code.
std::optional<CarryoverDirect> nopayValidDirect(const std::optional<CarryoverDirect>& direct);

// The first text when it is a real code, else the second when it is one, trimmed and in upper
// case; else the empty text.
std::string nopayCheckoutCountrySeed(std::string_view first, std::string_view second);

}  // namespace korvel::app
