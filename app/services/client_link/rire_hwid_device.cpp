/*
 * Turns one device object into a value and back, and derives its two display texts. Each member
 * falls back on its own, so an unreadable one does not cost the others.
 */
#include "app/services/client_link/rire_hwid_device.h"

#include "app/services/client_link/rire_link_fields.h"
#include "lib/json/lenient_members.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {

RireHwidDevice RireHwidDevice::fromJson(const json::Json& object) {
  RireHwidDevice device;
  if (!object.is_object()) return device;
  device.id = rire_link::integer(object, "id").value_or(0);
  device.deviceOs = rire_link::text(object, "device_os");
  device.osVersion = rire_link::text(object, "os_version");
  device.deviceModel = rire_link::text(object, "device_model");
  // The text form as it stands (not trimmed): a padded date does not parse.
  const std::string seen = json::memberTextForm(object, "last_seen_at").value_or("");
  if (!seen.empty()) device.lastSeenAt = time::parseIso8601Local(seen);
  return device;
}

json::Json RireHwidDevice::toJson() const {
  json::Json out{{"id", id}, {"device_os", deviceOs}, {"os_version", osVersion}, {"device_model", deviceModel}};
  // Left out when unknown instead of written as null; fromJson reads the absent member back as
  // none.
  if (lastSeenAt) out["last_seen_at"] = time::formatIso8601(*lastSeenAt);
  return out;
}

std::string RireHwidDevice::displayTitle() const {
  if (!deviceModel.empty()) return deviceModel;
  if (!deviceOs.empty()) return deviceOs;
  return "Device #" + std::to_string(id);
}

std::string RireHwidDevice::osLabel() const {
  // A version without an OS gives nothing: "17.2" alone is not shown, while "iOS" without a
  // version stays "iOS", with no trailing blank.
  if (deviceOs.empty()) return {};
  return osVersion.empty() ? deviceOs : deviceOs + " " + osVersion;
}

}  // namespace korvel::app
