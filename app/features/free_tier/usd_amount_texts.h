#pragma once

// A dollar amount written in roubles or in another local currency, for the approximate local
// prices shown beside a USD price ("≈ " followed by the text).
//
//   rubFromUsd(4.99, 92.5)                  == "462\u00A0₽"
//   rubFromUsd(1000, 100)                   == "100\u202F000\u00A0₽"
//   localCurrencyFromUsd("eur", 4.5, 0.92)  == "4.14\u00A0€"
//   localCurrencyFromUsd("SEK", 2, 10.5)    == "21\u00A0SEK"
//
// Amounts round half away from zero; whole amounts group their digits by three with a narrow
// no-break space. Both give none for an amount or rate that is not finite and above 0.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

std::optional<std::string> rubFromUsd(double usd, double rate);
// None for an empty code or "USD"; "RUB" as rubFromUsd. Small totals (below 10 at a rate below
// 5) of currencies with minor units show two decimals unless they are whole.
std::optional<std::string> localCurrencyFromUsd(std::string_view currency, double usd, double rate);

}  // namespace korvel::app
