#pragma once

// The renewal target of a notification payload: "service_renewal:" and a service id (a
// trailing ":autorenew" asks for automatic renewal) or "renew:" and a service id (the renewal
// of a gifted service); the id has one to nineteen digits without a leading zero. A push
// message names a renewal by its payload, or by its "category" "renewal" or "action"
// "service_renewal" together with its "service_id".
//
//   renewalServiceId("service_renewal:42:autorenew") == "42"
//   renewalTargetFromData({{"action", "service_renewal"}, {"service_id", 42}}) == "42"

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app::renewal_target {

inline constexpr std::string_view kServiceRenewalPrefix = "service_renewal:";
inline constexpr std::string_view kRenewPrefix = "renew:";
inline constexpr std::string_view kAutorenewSuffix = ":autorenew";
inline constexpr const char* kGiftRenewEvent = "gift_renew_clicked";

std::optional<std::string> renewalServiceId(std::string_view payload);
std::string renewalPayload(std::string_view serviceId);
std::string renewalAutorenewPayload(std::string_view serviceId);

// The renewal service of a push message's data map; none when it names no renewal.
std::optional<std::string> renewalTargetFromData(const json::Json& data);
// "renewal_offer" is "autorenew", or the payload is a "service_renewal:" target ending
// ":autorenew".
bool renewalWantsAutorenew(const json::Json& data);
// The payload is a "renew:" target, or the template ("template", else "key") is
// "gift_ending" or begins "notif_gift_ending".
bool isGiftRenewal(const json::Json& data);
// 12 when "preferred_term_months" is "12"; none otherwise.
std::optional<int> preferredRenewalTerm(const json::Json& data);
// For a gift renewal, records "gift_renew_clicked" with the service id (a number when it
// fits a signed 64-bit integer, else its text); nothing for any other renewal.
void reportGiftRenewTap(const json::Json& data, const std::string& serviceId);

}  // namespace korvel::app::renewal_target
