#include "app/services/checkout/recurring/recurring_subscription.h"

#include <string_view>
#include <utility>

#include "app/services/renewal/service_dates.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace {

// Whole numbers: integers, reals with their fraction dropped, or the text of either.
std::int64_t integerMember(const json::Json& object, const char* key) {
  return json::lenientInteger(object, key, json::RealNumbers::truncated).value_or(0);
}

std::string textMember(const json::Json& object, const char* key, std::string fallback = {}) {
  return json::memberTextForm(object, key).value_or(std::move(fallback));
}

std::optional<time::MicroTime> dateMember(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return parseServiceDate(value->get_ref<const std::string&>());
}

}  // namespace

std::optional<RecurringSubscription> RecurringSubscription::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  RecurringSubscription s;
  s.id = integerMember(value, "id");
  s.status = textMember(value, "status");
  s.managedBy = textMember(value, "managed_by", "gateway");
  if (s.managedBy.empty()) s.managedBy = "gateway";
  s.provider = textMember(value, "provider");
  if (textMember(value, "vpn_tier") == "shared") s.vpnTier = "shared";
  s.serviceId = integerMember(value, "service_id");
  s.renewalServiceId = integerMember(value, "renewal_service_id");
  if (const json::Json* ids = json::presentMember(value, "service_ids"); ids != nullptr && ids->is_array()) {
    for (const json::Json& id : *ids) {
      if (std::optional<std::int64_t> read = json::lenientInteger(id, json::RealNumbers::truncated)) s.serviceIds.push_back(*read);
    }
  }
  s.totalAmount = json::lenientReal(value, "total_amount").value_or(0);
  s.currency = textMember(value, "currency", "USD");
  if (s.currency.empty()) s.currency = "USD";
  s.termMonths = static_cast<int>(integerMember(value, "term_months"));
  s.quantity = static_cast<int>(integerMember(value, "quantity"));
  s.canPayRenewal = json::lenientFlag(value, "can_pay_renewal").value_or(false);
  s.resubscribeRequired = json::lenientFlag(value, "resubscribe_required").value_or(false);
  s.resubscribeState = textMember(value, "resubscribe_state");
  s.resubscribeChargeNow = json::lenientFlag(value, "resubscribe_charge_now").value_or(false);
  s.resubscribeChargeAt = dateMember(value, "resubscribe_charge_at");
  s.accessUntil = dateMember(value, "access_until");
  return s;
}

bool RecurringSubscription::needsPaymentConfirmation() const {
  if (!resubscribeRequired || provider != "payssion" || managedBy != "gateway") return false;
  if (status != "active" && status != "past_due") return false;
  return resubscribeState.empty() || resubscribeState == "needed" || resubscribeState == "started";
}

}  // namespace korvel::app
