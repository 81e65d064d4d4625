#pragma once

// promoBreakdownRows: the three total rows under the purchase button for a promo quote: the
// price before the discount, the discount with its code, and what is due.
//
//   if (auto rows = promoBreakdownRows(texts, quote)) CheckoutActionBar::create({.totals = *rows, ...});
//
// None without a quote, with no discount, for a gift, or when the quote's checkout currency
// differs from its currency (the rows would mix currencies). Amounts are the minor units
// divided by 100 with two decimals, a space and the quote's currency.

#include <optional>
#include <vector>

#include "app/services/checkout/promo/promo_quote.h"
#include "app/widgets/checkout/pending/checkout_action_bar.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::optional<std::vector<CheckoutTotalRow>> promoBreakdownRows(const toolkit::l10n::Localizations& texts,
                                                                const PromoQuote* quote);

}  // namespace korvel::app
