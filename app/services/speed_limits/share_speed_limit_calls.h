#pragma once

// The speed-limit calls of a share, for its owner, on the bearer form of
// MyAPI::_shareRequest (share_request.h). Both answer the share's limits as they stand
// after the call (ShareSpeedLimit of the unwrapped answer object, an empty one without).
//
//   GET /shares/<share>/speed-limit[?service_id=<id>]                   getShareSpeedLimit
//   PUT /shares/<share>/speed-limit[?service_id=<id>]                   putShareSpeedLimit (the guests' limit)
//   PUT /shares/<share>/devices/<device>/speed-limit[?service_id=<id>]  putShareSpeedLimit (one device)
//
//   DataOrFailure<ShareSpeedLimit> set = co_await putShareSpeedLimit(
//       {.shareId = 7, .limit = {.mode = SpeedLimitMode::limit, .downloadKbps = 8000}, .deviceId = "d-1"});

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/share_speed_limit.h"
#include "app/models/speed_limit.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetShareSpeedLimitArgs {
  std::int64_t shareId = 0;
  std::optional<std::string> serviceId;
};

struct PutShareSpeedLimitArgs {
  std::int64_t shareId = 0;
  SpeedLimit limit;
  // The device whose own limit is set (percent-encoded into the path); none: the guests'.
  std::optional<std::string> deviceId;
  std::optional<std::string> serviceId;
};

toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> getShareSpeedLimit(GetShareSpeedLimitArgs args);
toolkit::async::Task<DataOrFailure<ShareSpeedLimit>> putShareSpeedLimit(PutShareSpeedLimitArgs args);

// The query of both calls: "service_id" when the id is given and not empty.
std::vector<std::pair<std::string, std::string>> speedLimitQuery(const std::optional<std::string>& serviceId);

// The refusal texts of both calls (translated), from the body's code ("error_code", else
// "error", by text form): 403 with a code containing "speed_limit_unavailable" gives
// "speed_limit_unavailable", 404 "speed_limit_share_gone", 400 "speed_limit_invalid";
// none otherwise (the body's "message", else the status's text).
std::optional<std::string> speedLimitStatusMessage(int status, const json::Json& body);

}  // namespace korvel::app
