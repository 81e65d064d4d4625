/*
 * Turns a promo quote into checkout total rows, or into nothing when the rows would be pointless
 * or misleading.
 */
#include "app/widgets/checkout/promo/promo_breakdown.h"

#include <string>

#include "app/widgets/checkout/promo/promo_code_field.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

std::optional<std::vector<CheckoutTotalRow>> promoBreakdownRows(const toolkit::l10n::Localizations& texts,
                                                                const PromoQuote* quote) {
  if (quote == nullptr || quote->discount() <= 0 || quote->gift()) return std::nullopt;
  // Compared without regard to ASCII case, so "usd" and "USD" count as one currency.
  if (quote->checkoutCurrency() &&
      text::asciiUpper(*quote->checkoutCurrency()) != text::asciiUpper(quote->currency())) {
    return std::nullopt;
  }
  const auto amount = [&](long long minor) { return promoMinorAmount(minor) + " " + quote->currency(); };
  // A full price of 10000, a discount of 2500 and a checkout total of 7500 in USD give "100.00
  // USD", "−25.00 USD" and "75.00 USD".
  return std::vector<CheckoutTotalRow>{
      {texts.tr("checkout_total_before"), amount(quote->fullPrice()), CheckoutTotalKind::before},
      {texts.tr("checkout_total_promo", {{"code", quote->code()}}), "\xE2\x88\x92" + amount(quote->discount()),
       CheckoutTotalKind::discount},
      {texts.tr("checkout_total_due"), amount(quote->checkoutTotal().value_or(quote->total())), CheckoutTotalKind::due},
  };
}

}  // namespace korvel::app
