// What a push message's data map says about a renewal.

#include <charconv>

#include "app/services/notifications/targets/push_data.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

// The payload is tried first, so a good id there wins whatever the category or action says:
// {"payload": "renew:9"} alone gives "9".
std::optional<std::string> renewal_target::renewalTargetFromData(const json::Json& data) {
  if (std::optional<std::string> id = renewalServiceId(pushDataTextOrEmpty(data, "payload"))) return id;
  if (pushDataText(data, "category") != "renewal" && pushDataText(data, "action") != "service_renewal") {
    return std::nullopt;
  }
  // Putting the bare id behind the prefix sends it through the same reader as a payload, so "09"
  // gives none and "9:autorenew" gives "9".
  return renewalServiceId(renewalPayload(pushDataTextOrEmpty(data, "service_id")));
}

bool renewal_target::renewalWantsAutorenew(const json::Json& data) {
  if (pushDataText(data, "renewal_offer") == "autorenew") return true;
  const std::string payload = pushDataTextOrEmpty(data, "payload");
  return payload.starts_with(kServiceRenewalPrefix) && payload.ends_with(kAutorenewSuffix);
}

bool renewal_target::isGiftRenewal(const json::Json& data) {
  if (pushDataTextOrEmpty(data, "payload").starts_with(kRenewPrefix)) return true;
  // The key counts only when there is no template text; a template of another kind settles the
  // answer.
  const std::string templateKey = pushDataText(data, "template").value_or(pushDataTextOrEmpty(data, "key"));
  return templateKey == "gift_ending" || templateKey.starts_with("notif_gift_ending");
}

std::optional<int> renewal_target::preferredRenewalTerm(const json::Json& data) {
  if (pushDataText(data, "preferred_term_months") == "12") return 12;
  return std::nullopt;
}

void renewal_target::reportGiftRenewTap(const json::Json& data, const std::string& serviceId) {
  if (!isGiftRenewal(data)) return;
  std::int64_t number = 0;
  const char* end = serviceId.data() + serviceId.size();
  const auto [stop, error] = std::from_chars(serviceId.data(), end, number);
  // Nineteen digits can pass the signed 64-bit range: "9999999999999999999" sets an error and goes
  // out as text, while "42" is read to its end and goes out as a number.
  const bool whole = !serviceId.empty() && error == std::errc() && stop == end;
  AppActionEvents::send(kGiftRenewEvent, {{"service_id", whole ? json::Json(number) : json::Json(serviceId)}});
}

}  // namespace korvel::app
