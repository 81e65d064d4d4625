#pragma once

// NopayTrial: one free test drive as the test backend keeps it, and its status record as
// every trial call answers it ("status": trial_id, state, active, flow, times, route,
// switches, bonus, end reason, ...).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/nopay/nopay_settings.h"

namespace korvel::testing::backend {

// A connect profile the trial issued and its client has not yet confirmed or dropped.
struct NopayIssuedConnect {
  std::string requestId;
  std::string mode;  // "single" or "pair"
  std::optional<NopayNode> entry;
  NopayNode exit;
  time::WallTime issuedAt{};
  bool prepared = false;
};

struct NopayTrial {
  std::int64_t id = 0;
  std::string secret;
  std::string offerId;
  std::string attemptId;
  std::string flow;
  std::string arm;
  // "started", "connecting", "active", "paused", "ended".
  std::string state = "started";
  std::string endReason;  // wire word once ended
  int sessionNo = 1;
  time::WallTime startedAt{};
  time::WallTime startExpiresAt{};
  std::optional<time::WallTime> connectedAt;
  std::optional<time::WallTime> expiresAt;
  std::optional<time::WallTime> endedAt;
  std::optional<time::WallTime> pauseUntil;
  std::optional<time::WallTime> pauseStartedAt;
  std::int64_t pausedRemainingS = 0;
  std::int64_t pauseUsedS = 0;
  std::int64_t allowedS = 0;
  int switchesLeft = 2;
  bool bonusGranted = false;
  bool endedUnseen = false;
  bool leaseSynced = true;
  bool localDirect = false;
  bool ipv6Enabled = true;
  // The tunnel key of the last connect or key-carrying switch.
  std::string keyId;
  std::string publicKey;
  std::string mode;  // of the confirmed route
  std::optional<NopayNode> entry;
  std::optional<NopayNode> exit;
  std::map<std::string, NopayIssuedConnect> issued;  // by request id
  // The route of the last connect or switch (not a prepared one): what the tunnel runs on.
  std::optional<NopayIssuedConnect> route;
  int connects = 0;
  // Every connect profile issued (connects, prepared ones and switches), in the order issued.
  std::vector<NopayIssuedConnect> connectLog;
};

// {"cid", "label", "country", "country_name", "city_name", "rank"}.
json::Json routeNodeJson(const NopayNode& node, std::optional<int> rank = std::nullopt);
// The trial's status record at `now`, as the client reads "status".
json::Json trialStatusJson(const NopayTrial& trial, const NopaySettings& settings, time::WallTime now);
// Seconds of the trial's time left at `now`: frozen while paused, 0 once ended.
std::int64_t remainingSeconds(const NopayTrial& trial, time::WallTime now);

}  // namespace korvel::testing::backend
