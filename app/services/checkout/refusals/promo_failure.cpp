/*
 * Turns the body of a promo refusal into text for the user. The body's "error_code" is looked up
 * in a fixed list, and a listed code goes to the translator unchanged as its key. A missing or
 * unlisted code gets one general text, so a raw code the list does not know never reaches the
 * translator.
 */
#include "app/services/checkout/refusals/promo_failure.h"

#include <array>
#include <string_view>

#include "app/services/api/my_api.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace {

// A code added here needs a translation under the same name, and its string must match the body's
// exactly, case included.
constexpr std::array<std::string_view, 24> kPromoFailureCodes = {
    "promo_store_shared_unsupported",
    "promo_not_found",
    "promo_first_purchase_only",
    "promo_returning_requires_purchase",
    "promo_returning_wait",
    "promo_personal_only",
    "promo_not_started",
    "promo_expired",
    "promo_app_update_required",
    "promo_activation_pending",
    "promo_relay_unavailable",
    "promo_inactive",
    "promo_account_ineligible",
    "promo_tariff_ineligible",
    "promo_limit_reached",
    "promo_already_used",
    "promo_checkout_pending",
    "promo_order_closed",
    "promo_quote_expired",
    "promo_terms_changed",
    "promo_price_changed",
    "promo_cart_changed",
    "promo_cart_unsupported",
    "promo_method_unsupported",
};

}  // namespace

bool isPromoFailureCode(std::string_view code) {
  for (std::string_view known : kPromoFailureCodes) {
    if (known == code) return true;
  }
  return false;
}

std::string promoFailure(const json::Json& body) {
  if (std::optional<std::string> code = json::textMember(body, "error_code"); code && isPromoFailureCode(*code)) {
    return MyAPI::tr(*code);
  }
  return MyAPI::tr("promo_unavailable");
}

}  // namespace korvel::app
