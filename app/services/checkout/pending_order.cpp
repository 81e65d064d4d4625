/*
 * Builds a PendingOrder from one decoded JSON object through a few tolerant readers, so a missing
 * or mistyped member falls back to a default instead of costing the whole order. The optional
 * members stay unset unless their source holds something usable. Dates go through parseClockDate,
 * and a stored payment failure can later be mapped to a hint key by recoveryMessageKey. Nothing is
 * kept between calls except one constant empty list that listOf hands out.
 */
#include "app/services/checkout/pending_order.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "lib/json/members.h"
#include "lib/text/trim.h"
#include "lib/time/local_time.h"

namespace korvel::app {

namespace {

// A whole number is written out in decimal, so an id sent as 42 reads the same as "42"; a
// fraction, a boolean, a list or an object gives the empty text.
std::string textOf(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return {};
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
  return {};
}

// The result 0 stands for absent, unreadable and out of range as well as for a real 0, so callers
// cannot tell these apart.
int integerOf(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return 0;
  if (value->is_number_integer()) {
    // Read as 64 bits first, so that the range is checked before narrowing: 3000000000 gives 0,
    // not a wrapped int.
    const std::int64_t number = value->get<std::int64_t>();
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? static_cast<int>(number) : 0;
  }
  if (!value->is_string()) return 0;
  const std::string_view text = text::trim(value->get_ref<const std::string&>());
  int parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars stops at the first character that does not fit, so the end has to be compared too:
  // " 12 " gives 12, while "12 months" gives 0.
  return error == std::errc() && end == text.data() + text.size() ? parsed : 0;
}

// A text, an integer or a decimal number as its text.
std::string amountOf(const json::Json& object, const char* key) {
  // Only fractions are handled here. A JSON number 9.50 comes out as "9.5" because a double keeps
  // no trailing zero, while the text "9.50" passes through textOf unchanged.
  const json::Json* value = json::presentMember(object, key);
  if (value != nullptr && value->is_number_float()) return value->dump();
  return textOf(object, key);
}

bool flagOf(const json::Json& object, const char* key) { return json::booleanMember(object, key).value_or(false); }

// The result is a reference, either into `object` or to the static empty list, so `object` must
// outlive any loop over it. The static is what makes the fallback valid after the return.
const json::Json& listOf(const json::Json& object, const char* key) {
  static const json::Json kEmpty = json::Json::array();
  const json::Json* value = json::presentMember(object, key);
  return value != nullptr && value->is_array() ? *value : kEmpty;
}

}  // namespace

// A returned order is not necessarily a complete one: an empty object gives an order with empty
// ids, term 0 and quantity 0.
std::optional<PendingOrder> PendingOrder::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  PendingOrder order;
  order.invoiceId = textOf(value, "invoice_id");
  order.pricingId = textOf(value, "pricing_id");
  order.packageId = textOf(value, "package_id");
  order.groupId = textOf(value, "group_id");
  order.termMonths = integerOf(value, "term_months");
  order.subscription = flagOf(value, "subscription");
  order.quantity = integerOf(value, "quantity");
  for (const json::Json& entry : listOf(value, "locations")) {
    if (!entry.is_object()) continue;
    PendingOrderLocation place{.groupId = textOf(entry, "group_id")};
    if (place.groupId.empty()) continue;
    if (std::string city = textOf(entry, "city_id"); !city.empty()) place.cityId = std::move(city);
    order.locations.push_back(std::move(place));
  }
  // A split that is found sets order.split even when no rule survives the loop, so a set split
  // does not promise any rules.
  if (const json::Json* split = json::objectMember(value, "split")) {
    PendingOrderSplit routed{.homeDirect = flagOf(*split, "home_direct"),
                             .homeCountryName = textOf(*split, "home_country_name"),
                             .entryPackageId = textOf(*split, "entry_package_id"),
                             .entryServiceId = textOf(*split, "entry_service_id")};
    for (const json::Json& entry : listOf(*split, "rules")) {
      if (!entry.is_object()) continue;
      PendingOrderSplitRule rule{.country = textOf(entry, "country"),
                                 .countryName = textOf(entry, "country_name"),
                                 .exitPackageId = textOf(entry, "exit_package_id"),
                                 .exitServiceId = textOf(entry, "exit_service_id")};
      // The country is the only text a rule must have; the name and both exit ids may still be
      // empty in a kept rule.
      if (rule.country.empty()) continue;
      routed.rules.push_back(std::move(rule));
    }
    order.split = std::move(routed);
  }
  order.serviceId = textOf(value, "service_id");
  order.amount = amountOf(value, "amount");
  order.currency = textOf(value, "currency");
  order.billingMode = textOf(value, "billing_mode");
  order.location = textOf(value, "location");
  // A date that parseClockDate cannot read leaves the member unset, just like an absent one, and
  // the order is still returned.
  if (const std::string billed = textOf(value, "date_billed"); !billed.empty()) order.dateBilled = parseClockDate(billed);
  if (const std::string due = textOf(value, "date_due"); !due.empty()) order.dateDue = parseClockDate(due);
  // The trimmed text is copied into its own string within the expression that creates the
  // temporary, so nothing refers to that temporary later. A blank tier skips the assignment and
  // leaves the member's initial value.
  if (std::string tier(text::trim(textOf(value, "vpn_tier"))); !tier.empty()) order.vpnTier = std::move(tier);
  // The lower bound also filters out the 0 that integerOf gives for unreadable input, so "abc", 0
  // and -3 all leave no entry.
  if (const int entry = integerOf(value, "entry_for_exit"); entry >= 1) order.entryForExit = entry;
  if (const json::Json* failure = json::objectMember(value, "last_failure")) {
    // recoveryMessageKey compares these texts exactly, so blanks around a value would make it miss
    // its hint.
    order.lastFailure = PendingPaymentFailure{
        .reason = std::string(text::trim(json::textMember(*failure, "reason").value_or(""))),
        .detailReason = std::string(text::trim(json::textMember(*failure, "detail_reason").value_or("")))};
  }
  return order;
}

// The id is stored as given; the check for 1 or more in fromJson is not repeated here.
PendingOrder PendingOrder::withEntryForExit(int serviceId) const {
  PendingOrder copy = *this;
  copy.entryForExit = serviceId;
  return copy;
}

std::optional<std::string> PendingPaymentFailure::recoveryMessageKey() const {
  // Tested first, so a reason of "method_unavailable" wins even when the detail is
  // "confirmation_expired".
  if (detailReason == "method_unavailable" || reason == "method_unavailable") return "pending_payment_method_unavailable";
  if (detailReason == "confirmation_expired") return "pending_payment_confirmation_expired";
  return std::nullopt;
}

std::optional<time::WallTime> PendingOrder::parseClockDate(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  std::string trimmed(text::trim(*text));
  // Ten characters are the length of "2026-03-05", so the fallback below has a full date's worth
  // of text to cut.
  if (trimmed.size() < 10) return std::nullopt;
  if (const std::size_t blank = trimmed.find(' '); blank != std::string::npos) trimmed[blank] = 'T';
  std::optional<time::MicroTime> parsed = time::parseIso8601Local(trimmed);
  // "2026-03-05 junk" has become "2026-03-05Tjunk" by now; when that is refused, the date part is
  // tried alone and the rest is dropped.
  if (!parsed) parsed = time::parseIso8601Local(std::string_view(trimmed).substr(0, 10));
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

}  // namespace korvel::app
