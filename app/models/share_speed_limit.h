#pragma once

// ShareSpeedLimit: the speed limits of one share as the owner sees and sets them, the answer
// of both speed-limit calls: whether limits are available for the share, the guests' limit
// and, per guest device, its own limit, the limit in force and whether it is applied.
// Read leniently from the unwrapped answer object: every key may be absent, a value of the
// wrong kind counts as absent.
//
//   ShareSpeedLimit limits = ShareSpeedLimit::fromJson(body);
//   if (limits.devices[0].state == SpeedLimitState::unsupported) ... offer to recreate ...

#include <optional>
#include <string>
#include <vector>

#include "app/models/speed_limit.h"
#include "lib/json/json.h"

namespace korvel::app {

struct ShareSpeedLimitDevice {
  std::string deviceId;
  std::string serviceName;
  std::string label;
  // "speed_limit"; absent: mode inherit.
  SpeedLimit limit;
  // "effective": the limit in force.
  std::optional<SpeedLimitValue> effective;
  // "status"."state".
  SpeedLimitState state = SpeedLimitState::none;

  static ShareSpeedLimitDevice fromJson(const json::Json& value);

  friend bool operator==(const ShareSpeedLimitDevice&, const ShareSpeedLimitDevice&) = default;
};

struct ShareSpeedLimit {
  // "available": true only for the JSON value true.
  bool available = false;
  // "guest"."speed_limit"; absent: mode unlimited.
  SpeedLimit guest{.mode = SpeedLimitMode::unlimited};
  // "devices": its object elements, in order.
  std::vector<ShareSpeedLimitDevice> devices;

  // Any value; one that is no object reads as an empty answer.
  static ShareSpeedLimit fromJson(const json::Json& value);

  friend bool operator==(const ShareSpeedLimit&, const ShareSpeedLimit&) = default;
};

}  // namespace korvel::app
