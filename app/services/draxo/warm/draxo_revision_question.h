#pragma once

// The backend's answer to a service's revision question as the canary probe reads it: the
// HTTP status and the reply's "data" object. Kept apart from the endpoint's own types so that
// the probe can read the answer with the profile cache's revision type.

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

struct DraxoRevisionAnswer {
  int status = 0;
  std::optional<json::Json> data;
};

toolkit::async::Future<DraxoRevisionAnswer> askDraxoRevision(std::string serviceId, std::string deviceId);

}  // namespace korvel::app
