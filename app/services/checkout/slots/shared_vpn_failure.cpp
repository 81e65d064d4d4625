#include "app/services/checkout/slots/shared_vpn_failure.h"

#include <array>
#include <string_view>
#include <utility>

#include "app/services/api/my_api.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

struct CodeText {
  std::string_view code;
  std::string_view key;
};

constexpr std::array<CodeText, 16> kSharedVpnTexts{{
    {"shared_personal_unavailable", "shared_error_sold_out"},
    {"shared_store_unavailable", "shared_error_store"},
    {"shared_store_quote_unavailable", "shared_error_store"},
    {"shared_store_tariff_mismatch", "shared_error_store"},
    {"shared_location_mismatch", "shared_error_location"},
    {"shared_promo_unavailable", "shared_error_option"},
    {"shared_trial_unavailable", "shared_error_option"},
    {"shared_quantity_unavailable", "shared_error_option"},
    {"shared_quantity_locked", "shared_error_option"},
    {"shared_relay_unavailable", "shared_error_option"},
    {"shared_subscription_slot_unavailable", "shared_error_option"},
    {"shared_capacity_limited", "shared_error_capacity"},
    {"shared_capacity_preparing", "shared_error_capacity"},
    {"shared_guest_unavailable", "shared_error_guest"},
    {"shared_offer_expired", "shared_error_offer_expired"},
    {"shared_personal_operation_unsupported", "shared_error_operation"},
}};

}  // namespace

std::optional<std::string> sharedVpnFailureKey(const std::string& code) {
  for (const CodeText& entry : kSharedVpnTexts) {
    if (entry.code == code) return std::string(entry.key);
  }
  return std::nullopt;
}

std::optional<SharedVpnFailure> sharedVpnFailure(const json::Json& body) {
  const json::Json* value = json::presentMember(body, "error_code");
  std::string code = value == nullptr ? std::string() : json::valueText(*value);
  std::optional<std::string> key = sharedVpnFailureKey(code);
  if (!key) return std::nullopt;
  return SharedVpnFailure{.code = std::move(code), .message = MyAPI::tr(*key)};
}

}  // namespace korvel::app
