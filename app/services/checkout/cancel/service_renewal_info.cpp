/*
 * Turns a renewal-info reply into plain structs and makes the call that fetches it.
 * getServiceRenewalInfo checks the id, awaits the account call and hands the data to
 * ServiceRenewalInfo::fromJson, which reads top-level fields and those under "renewal_choices".
 * The same option reader serves the one-time options and the subscribe offer, so both drop
 * unusable entries by the same rule.
 */
#include "app/services/checkout/cancel/service_renewal_info.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/id_path_segment.h"
#include "app/utils/dates/service_dates.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

// The fallback is used only when memberTextForm gives no value; an empty text it returns is kept.
std::string textOr(const json::Json& object, std::string_view key, std::string fallback = {}) {
  return json::memberTextForm(object, key).value_or(std::move(fallback));
}

bool strictTrue(const json::Json& object, std::string_view key) {
  return json::booleanMember(object, key).value_or(false);
}

// A JSON integer, or a text of decimal digits; anything else (a fraction too) is 0.
int termOf(const json::Json& object) {
  const json::Json* value = json::presentMember(object, "term");
  if (value == nullptr) return 0;
  std::optional<std::int64_t> term = json::integerValue(*value);
  if (!term && value->is_string()) {
    if (const std::optional<std::uint64_t> digits = text::wholeNumber(value->get_ref<const std::string&>())) {
      // Clamped while still unsigned, so a huge digit text cannot turn negative in the cast:
      // "99999999999" becomes 2147483647.
      term = static_cast<std::int64_t>(std::min<std::uint64_t>(*digits, std::numeric_limits<int>::max()));
    }
  }
  if (!term) return 0;
  // JSON integers reach this point unclamped, so both ends are limited before narrowing to int.
  if (*term > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (*term < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(*term);
}

// A missing or non-array list gives an empty vector, and rejected elements are skipped while the
// rest keep their order.
std::vector<RenewalOption> optionsOf(const json::Json* list) {
  std::vector<RenewalOption> out;
  if (list == nullptr || !list->is_array()) return out;
  for (const json::Json& element : *list) {
    if (std::optional<RenewalOption> option = RenewalOption::fromJson(element)) out.push_back(std::move(*option));
  }
  return out;
}

}  // namespace

std::optional<RenewalOption> RenewalOption::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  RenewalOption option{.pricingId = textOr(value, "pricing_id"),
                       .term = termOf(value),
                       .period = textOr(value, "period", "month"),
                       .price = textOr(value, "price"),
                       .currency = textOr(value, "currency", "USD"),
                       .paidUntil = textOr(value, "paid_until")};
  // termOf gives 0 for an unreadable term, so a term of 1.5 drops the option here, as a negative
  // one does.
  if (option.pricingId.empty() || option.term < 1) return std::nullopt;
  return option;
}

int RenewalOption::months() const {
  if (period != "year") return term;
  // Saturates instead of overflowing: 178956970 years still gives 2147483640 months, one more
  // gives the int maximum.
  if (term > std::numeric_limits<int>::max() / 12) return std::numeric_limits<int>::max();
  return term * 12;
}

std::optional<SubscribeOffer> SubscribeOffer::fromJson(const json::Json& value) {
  if (!value.is_object() || !strictTrue(value, "available")) return std::nullopt;
  SubscribeOffer offer{.options = optionsOf(json::presentMember(value, "options")),
                       .firstChargeAt = textOr(value, "first_charge_at"),
                       .store = strictTrue(value, "store")};
  // Checked after optionsOf has filtered, so an offer whose options were all rejected counts as no
  // offer.
  if (offer.options.empty()) return std::nullopt;
  if (const json::Json* methods = json::presentMember(value, "methods"); methods != nullptr && methods->is_array()) {
    for (const json::Json& method : *methods) {
      // Empty and non-text ids are left out. If none remain, the list is empty, which means no
      // restriction.
      if (method.is_string() && !method.get_ref<const std::string&>().empty()) {
        offer.methods.push_back(method.get<std::string>());
      }
    }
  }
  return offer;
}

bool SubscribeOffer::startsLater(time::WallTime now) const {
  const std::optional<time::MicroTime> at = parseServiceDate(firstChargeAt);
  // A date that does not parse gives false, as does one equal to now.
  return at && *at > time::toMicroTime(now);
}

ServiceRenewalInfo ServiceRenewalInfo::fromJson(const json::Json& value) {
  // Static because data and choice may be references to it; with it, every reader below works on
  // an object and yields its defaults.
  static const json::Json kEmpty = json::Json::object();
  const json::Json& data = value.is_object() ? value : kEmpty;
  const json::Json* choices = json::objectMember(data, "renewal_choices");
  const json::Json& choice = choices != nullptr ? *choices : kEmpty;

  ServiceRenewalInfo info;
  // An absent flag reads as nullopt, which differs from false, so paying stays allowed unless it
  // is explicitly denied.
  info.canPay = json::booleanMember(choice, "can_pay") != std::optional<bool>(false);
  info.pricingId = json::memberTextForm(choice, "current_pricing_id").value_or(textOr(data, "pricing_id"));
  info.label = textOr(data, "label");
  info.vpnTier = textOr(data, "vpn_tier");
  info.locationName = textOr(data, "location_name");
  info.ipv4 = textOr(data, "ipv4");
  info.status = textOr(data, "status");
  info.paidUntil = textOr(data, "paid_until");
  info.restoreUntil = textOr(data, "restore_until");
  info.renewalAction = textOr(data, "renewal_action");
  info.term = textOr(data, "term");
  info.period = textOr(data, "period");
  info.price = textOr(data, "price");
  info.currency = textOr(data, "currency");
  // Kept optional, unlike the other texts, so that a missing total differs from an empty one.
  info.totalPrice = json::memberTextForm(data, "total_price");
  info.options = optionsOf(json::presentMember(choice, "options"));
  if (const json::Json* offer = json::objectMember(choice, "subscribe_offer")) {
    info.subscribeOffer = SubscribeOffer::fromJson(*offer);
  }
  return info;
}

toolkit::async::Task<DataOrFailure<ServiceRenewalInfo>> getServiceRenewalInfo(GetServiceRenewalInfoArgs args) {
  using Result = DataOrFailure<ServiceRenewalInfo>;
  // Must come before servicePath, whose optional result is dereferenced below without a check.
  if (std::optional<std::string> refused = idArgumentRefusal(args.serviceId, "service_id")) {
    co_return Result::failure(std::move(*refused));
  }
  log::debug("API", "📝 [API] renewal info");
  toolkit::async::Task<DataOrFailure<json::Json>> asking =
      callerAccountCall({.name = "renewal info",
                         .path = *servicePath(args.serviceId, "/renewal-info"),
                         .accountScope = args.accountScope,
                         .isCurrent = std::move(args.isCurrent)});
  const DataOrFailure<json::Json> data = co_await asking;
  // Carries the call's failure over to this result type, so fromJson sees data only from a
  // successful call.
  if (!data.isSuccess()) co_return data.failureAs<ServiceRenewalInfo>();
  log::debug("API", "✅ [API] renewal info");
  co_return Result::data(ServiceRenewalInfo::fromJson(*data.data()));
}

}  // namespace korvel::app
