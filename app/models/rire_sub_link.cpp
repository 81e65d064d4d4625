#include "app/models/rire_sub_link.h"

#include <optional>

#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A member as trimmed text: absent and null give empty text, other values their text form.
std::string textOf(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return std::string(text::trim(json::valueText(*it)));
}

// A whole number, or a text that is one; none otherwise.
std::optional<std::int64_t> wholeOf(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return it->get<std::int64_t>();
  }
  if (it->is_string()) return text::integerText(text::trim(it->get<std::string>()));
  return std::nullopt;
}

bool flagOf(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

RireSubLinkDevice RireSubLinkDevice::fromJson(const json::Json& object) {
  RireSubLinkDevice device;
  if (!object.is_object()) return device;
  device.id = textOf(object, "id");
  if (device.id.empty()) device.id = textOf(object, "hwid");
  device.name = textOf(object, "name");
  device.platform = textOf(object, "platform");
  device.lastSeenAt = textOf(object, "last_seen_at");
  return device;
}

RireSubLink RireSubLink::fromJson(const json::Json& data) {
  RireSubLink link;
  if (!data.is_object()) {
    link._rireDeeplink = kDeeplinkPrefix;
    return link;
  }
  link._rireUrl = textOf(data, "rire_url");
  link._rireDeeplink = textOf(data, "rire_deeplink");
  if (link._rireDeeplink.empty()) link._rireDeeplink = kDeeplinkPrefix + link._rireUrl;
  link._token = textOf(data, "token");
  link._tokenVersion = wholeOf(data, "token_version").value_or(1);
  if (const auto devices = data.find("devices"); devices != data.end() && devices->is_array()) {
    for (const json::Json& device : *devices) {
      if (device.is_object()) link._devices.push_back(RireSubLinkDevice::fromJson(device));
    }
  }
  link._hwidLimit = wholeOf(data, "hwid_limit").value_or(0);
  link._hwidUsed = wholeOf(data, "hwid_used").value_or(static_cast<std::int64_t>(link._devices.size()));
  link._routesSummary = textOf(data, "routes_summary");
  link._serviceId = textOf(data, "service_id");
  link._subUrl = textOf(data, "sub_url");
  link._multiRouteX2 = flagOf(data, "multi_route_x2");
  link._canUpgradeX2 = flagOf(data, "can_upgrade_x2");
  return link;
}

}  // namespace korvel::app
