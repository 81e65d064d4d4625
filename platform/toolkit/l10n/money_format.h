#pragma once

// Money amounts as a locale writes them: the currency's symbol, the locale's digits,
// grouping and decimal separator and the currency's own number of decimals, all from the
// Unicode CLDR data that ICU carries.
//
//   formatMoney(4.99, "EUR", Locale("de"))   == "4,99 €"
//   formatMoney(1234.5, "USD", Locale("en")) == "$1,234.50"
//   formatMoney(5, "", Locale("en"))         == std::nullopt   // no currency code
//
// None when the currency code is not three ASCII letters, the locale is empty, the amount is
// not finite, or ICU rejects any of them.

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/l10n/locale.h"

namespace korvel::toolkit::l10n {

std::optional<std::string> formatMoney(double amount, std::string_view currencyCode, const Locale& locale);

}  // namespace korvel::toolkit::l10n
