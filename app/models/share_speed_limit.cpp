#include "app/models/share_speed_limit.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

std::string textForm(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? std::string() : json::valueText(*value);
}

const json::Json& memberOrNull(const json::Json& object, const char* key) {
  static const json::Json kNull;
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? kNull : *value;
}

}  // namespace

ShareSpeedLimitDevice ShareSpeedLimitDevice::fromJson(const json::Json& value) {
  ShareSpeedLimitDevice device;
  device.deviceId = textForm(value, "device_id");
  device.serviceName = textForm(value, "service_name");
  device.label = textForm(value, "label");
  device.limit = SpeedLimit::fromJson(memberOrNull(value, "speed_limit"), SpeedLimitMode::inherit);
  device.effective = SpeedLimitValue::fromJson(memberOrNull(value, "effective"));
  if (const json::Json* status = json::objectMember(value, "status")) {
    device.state = speedLimitStateOf(memberOrNull(*status, "state"));
  }
  return device;
}

ShareSpeedLimit ShareSpeedLimit::fromJson(const json::Json& value) {
  ShareSpeedLimit limits;
  limits.available = json::booleanMember(value, "available").value_or(false);
  if (const json::Json* guest = json::objectMember(value, "guest")) {
    limits.guest = SpeedLimit::fromJson(memberOrNull(*guest, "speed_limit"), SpeedLimitMode::unlimited);
  }
  if (const json::Json* devices = json::presentMember(value, "devices"); devices != nullptr && devices->is_array()) {
    for (const json::Json& element : *devices) {
      if (element.is_object()) limits.devices.push_back(ShareSpeedLimitDevice::fromJson(element));
    }
  }
  return limits;
}

}  // namespace korvel::app
