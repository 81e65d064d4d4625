/*
 * Builds the link value from the answer's data and derives what is absent from members read
 * earlier. The order therefore matters: rireUrl comes before the deep link, and the devices before
 * hwidUsed. An exception from the route summary passes through to the caller.
 */
#include "app/services/client_link/rire_sub_link.h"

#include <utility>

#include "app/services/client_link/rire_link_fields.h"

namespace korvel::app {

RireSubLink RireSubLink::fromJson(const json::Json& data) {
  RireSubLink link;
  if (!data.is_object()) return link;
  link.serviceId = rire_link::text(data, "service_id");
  link.token = rire_link::text(data, "token");
  link.tokenVersion = rire_link::integer(data, "token_version").value_or(1);
  link.subUrl = rire_link::text(data, "sub_url");
  link.rireUrl = rire_link::text(data, "rire_url");
  link.rireDeeplink = rire_link::text(data, "rire_deeplink");
  if (link.rireDeeplink.empty() && !link.rireUrl.empty()) link.rireDeeplink = kDeeplinkPrefix + link.rireUrl;
  link.multiRouteX2 = rire_link::literalTrue(data, "multi_route_x2");
  link.canUpgradeX2 = rire_link::literalTrue(data, "can_upgrade_x2");
  if (const auto devices = data.find("devices"); devices != data.end() && devices->is_array()) {
    for (const json::Json& device : *devices) {
      // Items that are not objects are skipped; read anyway, each would become a device 0 and add
      // to the fallback count below.
      if (device.is_object()) link.devices.push_back(RireHwidDevice::fromJson(device));
    }
  }
  link.hwidLimit = rire_link::integer(data, "hwid_limit").value_or(0);
  // Three listed devices without a usable count give 3, but a count of 0 in the answer stays 0.
  link.hwidUsed = rire_link::integer(data, "hwid_used").value_or(static_cast<std::int64_t>(link.devices.size()));
  // A summary that is not an object is left unset and does not throw.
  if (const auto summary = data.find("routes_summary"); summary != data.end() && summary->is_object()) {
    link.routesSummary = RireRoutesSummary::fromJson(*summary);
  }
  std::string upgrade = rire_link::text(data, "upgrade_checkout_url");
  if (!upgrade.empty()) link.upgradeCheckoutUrl = std::move(upgrade);
  return link;
}

RireSubLink RireSubLink::copyWith(std::vector<RireHwidDevice> newDevices, std::int64_t newHwidUsed) const {
  RireSubLink copy = *this;
  copy.devices = std::move(newDevices);
  copy.hwidUsed = newHwidUsed;
  return copy;
}

}  // namespace korvel::app
