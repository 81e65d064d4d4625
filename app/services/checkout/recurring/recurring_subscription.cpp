/*
 * Turns one backend JSON object into a RecurringSubscription and answers the yes/no questions the
 * pages ask of it. fromJson fills the fields through the small readers here and those of lib/json,
 * so a missing or oddly typed member becomes a default and only a value that is not an object is
 * refused. The getters work from the filled fields alone and store nothing: canPayOrRenew builds
 * on the store, service and ended checks, needsPaymentConfirmation on the store and active checks.
 */
#include "app/services/checkout/recurring/recurring_subscription.h"

#include <string_view>
#include <utility>

#include "app/utils/dates/service_dates.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace {

// A JSON integer, or the text form of anything else read as a decimal integer; 0 otherwise
// (a real number such as 12.0 is not an integer here).
std::int64_t integerOf(const json::Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  // Reals stop here, before the text reading, so 3.0 gives 0 while the text "3" goes on and gives
  // 3.
  if (value.is_number_float()) return 0;
  return json::lenientInteger(value, json::RealNumbers::refused).value_or(0);
}

// Absent, null and unreadable all come out as 0, which is why the getters treat an id of 0 as "no
// service".
std::int64_t integerMember(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? 0 : integerOf(*value);
}

int smallIntegerMember(const json::Json& object, const char* key) {
  return static_cast<int>(integerMember(object, key));
}

// The fallback covers an absent or null member only. An empty text is a value and is kept, so
// "managed_by": "" stays empty and does not become "gateway".
std::string textMember(const json::Json& object, const char* key, std::string fallback = {}) {
  return json::memberTextForm(object, key).value_or(std::move(fallback));
}

bool flagMember(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  // The type test has to precede get<bool>, so that 1 or "true" reads as false and is never
  // converted.
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<time::MicroTime> dateMember(const json::Json& object, const char* key) {
  const std::optional<std::string> text = json::memberTextForm(object, key);
  if (!text || text->empty()) return std::nullopt;
  return parseServiceDate(*text);
}

// Empty counts as unfinished because an absent resubscribe_state is read as empty text.
bool unfinishedRebind(std::string_view state) { return state.empty() || state == "needed" || state == "started"; }

}  // namespace

std::optional<RecurringSubscription> RecurringSubscription::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  RecurringSubscription s;
  s.id = integerMember(value, "id");
  s.provider = textMember(value, "provider");
  s.paymentMethod = textMember(value, "payment_method");
  s.status = textMember(value, "status");
  s.termMonths = smallIntegerMember(value, "term_months");
  s.quantity = smallIntegerMember(value, "quantity");
  s.pendingQuantity = smallIntegerMember(value, "pending_quantity");
  s.unitAmount = json::lenientReal(value, "unit_amount").value_or(0);
  s.totalAmount = json::lenientReal(value, "total_amount").value_or(0);
  // The default is repeated here because textMember always assigns: without it an absent currency
  // would overwrite the struct's "USD" with an empty text. The same holds for managedBy.
  s.currency = textMember(value, "currency", "USD");
  s.currentPeriodEnd = dateMember(value, "current_period_end");
  s.cancelAtPeriodEnd = flagMember(value, "cancel_at_period_end");
  s.serviceId = integerMember(value, "service_id");
  s.usedSlots = smallIntegerMember(value, "used_slots");
  s.canResume = flagMember(value, "can_resume");
  s.canChangeQuantity = flagMember(value, "can_change_quantity");
  s.managedBy = textMember(value, "managed_by", "gateway");
  s.manageUrl = json::memberTextForm(value, "manage_url");
  if (const json::Json* ids = json::presentMember(value, "service_ids"); ids != nullptr && ids->is_array()) {
    // An unreadable element is stored as 0, not skipped, so positions match the backend's list:
    // [5, "7", null, "x"] becomes 5, 7, 0, 0.
    for (const json::Json& id : *ids) s.serviceIds.push_back(integerOf(id));
  }
  s.canCancel = flagMember(value, "can_cancel");
  s.awaitingConfirmation = flagMember(value, "awaiting_confirmation");
  s.reference = textMember(value, "reference");
  s.freeSlots = smallIntegerMember(value, "free_slots");
  s.trialUntil = dateMember(value, "trial_until");
  s.onTrial = flagMember(value, "on_trial");
  s.canPayRenewal = flagMember(value, "can_pay_renewal");
  s.renewalServiceId = integerMember(value, "renewal_service_id");
  s.vpnTier = textMember(value, "vpn_tier");
  s.resubscribeRequired = flagMember(value, "resubscribe_required");
  s.resubscribeState = textMember(value, "resubscribe_state");
  s.resubscribeChargeAt = dateMember(value, "resubscribe_charge_at");
  s.resubscribeChargeNow = flagMember(value, "resubscribe_charge_now");
  s.accessUntil = dateMember(value, "access_until");
  return s;
}

bool RecurringSubscription::isActive() const { return status == "active" || status == "past_due"; }

bool RecurringSubscription::isStoreManaged() const { return managedBy != "gateway"; }

bool RecurringSubscription::isEndedOrCanceled() const {
  return status == "ended" || status == "canceled" || status == "cancelled" || status == "expired";
}

std::int64_t RecurringSubscription::effectiveRenewalServiceId() const {
  if (renewalServiceId > 0) return renewalServiceId;
  if (serviceId > 0) return serviceId;
  // The first element is returned unchecked: [0, 9] gives 0, not 9, and canPayOrRenew then
  // refuses.
  if (!serviceIds.empty()) return serviceIds.front();
  return 0;
}

bool RecurringSubscription::canPayOrRenew() const {
  // These two conditions veto everything after them, even a canPayRenewal of true.
  if (isStoreManaged() || effectiveRenewalServiceId() <= 0) return false;
  if (canPayRenewal) return true;
  // Reached only without the backend's leave to pay: a canceled subscription for service 5 can be
  // paid again, but not while canResume is set.
  if (isEndedOrCanceled()) return !canResume;
  return false;
}

bool RecurringSubscription::needsPaymentConfirmation() const {
  if (!resubscribeRequired || provider != "payssion" || isStoreManaged() || !isActive()) return false;
  return unfinishedRebind(resubscribeState);
}

}  // namespace korvel::app
