#pragma once

// RireHwidDevice: one hardware device bound to a service's outside-client link, read from
// one object of the link answer's "devices": "id" (an integer, 0 when unreadable),
// "device_os", "os_version", "device_model" (trimmed texts) and "last_seen_at" (an ISO 8601
// date and time; a text without a zone is local time; none when it does not parse).
//
//   RireHwidDevice d = RireHwidDevice::fromJson({{"id", 7}, {"device_os", "iOS"}, {"os_version", "17.2"}});
//   d.displayTitle() == "iOS";  d.osLabel() == "iOS 17.2";
//   RireHwidDevice::fromJson({{"id", 4}}).displayTitle() == "Device #4";

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

struct RireHwidDevice {
  std::int64_t id = 0;
  std::string deviceOs;
  std::string osVersion;
  std::string deviceModel;
  // An instant; shown in local time.
  std::optional<time::MicroTime> lastSeenAt;

  // Never fails; a value that is not an object reads as device 0 with nothing known.
  static RireHwidDevice fromJson(const json::Json& object);
  // {"id", "device_os", "os_version", "device_model"} and, when known, "last_seen_at" as
  // ISO 8601 in UTC.
  json::Json toJson() const;

  // The model, else the OS, else "Device #<id>".
  std::string displayTitle() const;
  // Empty without an OS; else the OS, and a blank and the version when there is one.
  std::string osLabel() const;

  friend bool operator==(const RireHwidDevice&, const RireHwidDevice&) = default;
};

}  // namespace korvel::app
