/*
 * Finds a refusal code's text key by a linear scan of one constant table, and gets the user text
 * by passing that key through MyAPI::tr.
 */
#include "app/services/checkout/cancel/cancel_service_error_text.h"

#include <string_view>

#include "app/services/api/my_api.h"

namespace korvel::app {

namespace {

struct Refusal {
  std::string_view code;
  std::string_view key;
};

// Codes are compared exactly, so case matters. Two codes may share a key, as not_pending and
// payment_in_progress do.
constexpr Refusal kRefusals[] = {
    {"store_founder", "recurring_store_founder_cancel"},
    {"not_subscription_service", "recurring_not_subscription_service"},
    {"service_restoring", "suspended_delete_unavailable"},
    {"not_suspended", "suspended_delete_not_suspended"},
    {"not_pending", "pending_order_delete_processing"},
    {"payment_in_progress", "pending_order_delete_processing"},
    {"gateway_stop_failed", "pending_order_delete_gateway_failed"},
};

}  // namespace

std::optional<std::string> cancelServiceErrorKey(const std::optional<std::string>& code) {
  if (!code) return std::nullopt;
  for (const Refusal& refusal : kRefusals) {
    if (refusal.code == *code) return std::string(refusal.key);
  }
  return std::nullopt;
}

// Returns before MyAPI::tr when the lookup finds no key, so the caller can tell an unknown code
// from a translated one.
std::optional<std::string> cancelServiceErrorText(const std::optional<std::string>& code) {
  std::optional<std::string> key = cancelServiceErrorKey(code);
  if (!key) return std::nullopt;
  return MyAPI::tr(*key);
}

}  // namespace korvel::app
