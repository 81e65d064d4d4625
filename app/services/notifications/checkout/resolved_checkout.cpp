/*
 * Offers a checkout's price in two forms: trimmed and tidied for a label, or as stored for the
 * reminder plan, with a trial's price held back.
 */
#include "app/services/notifications/checkout/resolved_checkout.h"

#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::string> ResolvedCheckout::displayPrice() const {
  if (!price) return std::nullopt;
  const std::string_view trimmed = text::trim(*price);
  if (trimmed.empty()) return std::nullopt;
  return tidyPrice(trimmed);
}

PendingCheckout ResolvedCheckout::forPlanner() const {
  return PendingCheckout{.startedAt = startedAt, .price = freeTrial ? std::nullopt : price, .trial = freeTrial};
}

}  // namespace korvel::app
