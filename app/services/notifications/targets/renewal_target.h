#pragma once

// The renewal target of a notification payload: "service_renewal:" and a service id (a
// trailing ":autorenew" asks for automatic renewal) or "renew:" and a service id; the id
// has one to nineteen digits without a leading zero.

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app::renewal_target {

std::optional<std::string> renewalServiceId(std::string_view payload);
// Whether the payload map's "payload" asks for automatic renewal.
bool renewalWantsAutorenew(const json::Json& payload);
// Reports the tap of a gift renewal; nothing is reported yet.
inline void reportGiftRenewTap(const json::Json& payload, const std::string& serviceId) {
  (void)payload;
  (void)serviceId;
}

}  // namespace korvel::app::renewal_target
