#include "app/features/gifts/ui/gift_error_text.h"

#include <array>

#include "app/services/checkout/refusals/promo_failure.h"

namespace korvel::app {

namespace {

constexpr std::array<std::string_view, 19> kGiftErrorCodes = {
    "gift_term_unsupported",     "gift_method_unsupported",       "gift_text_too_long",
    "gift_email_invalid",        "gift_send_at_invalid",          "gift_not_found",
    "gift_already_activated",    "gift_expired",                  "gift_refunded",
    "gift_unpaid",               "gift_location_unavailable",     "gift_activation_pending",
    "gift_refund_not_yet",       "gift_refund_activated",         "gift_not_cancelable",
    "gift_not_payable",          "gift_subscription_unavailable", "gift_recurring_cancel_failed",
    "gift_not_recurring",
};

}  // namespace

bool isGiftErrorCode(std::string_view code) {
  for (std::string_view known : kGiftErrorCodes) {
    if (code == known) return true;
  }
  return false;
}

std::string giftErrorText(const toolkit::l10n::Localizations& texts, const std::optional<std::string>& code,
                          const std::optional<std::string>& message) {
  if (code && isGiftErrorCode(*code)) return texts.tr("gift_err_" + *code);
  if (code && isPromoFailureCode(*code)) return texts.tr(*code);
  if ((code && *code == "gift_bad_response") || !message) return texts.tr("gift_err_generic");
  return *message;
}

}  // namespace korvel::app
