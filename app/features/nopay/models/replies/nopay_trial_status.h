#pragma once

// TrialStatus: the server's view of a test drive, read from the "status" object of most
// replies. Reading is lenient: a member that is absent or of the wrong kind keeps its
// default, and nothing in a status is required.
//
//   TrialStatus status = TrialStatus::fromJson(data.at("status"));
//   if (status.state == NopayTrialState::ended) ...

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayIpv6State {
  bool available = false;
  bool enabled = true;

  // None for none.
  static std::optional<NopayIpv6State> fromJson(const json::Json* object);
  friend bool operator==(const NopayIpv6State&, const NopayIpv6State&) = default;
};

// The pair switch the server offers after a single route.
struct NopayPairSwitchRef {
  std::string country;
  std::string entryCountry;
  std::string entryCountryName;
  bool home = false;

  static NopayPairSwitchRef fromJson(const json::Json& object);
};

struct TrialStatus {
  std::int64_t trialId = 0;
  NopayTrialState state = NopayTrialState::unknown;
  bool active = false;
  std::optional<NopayFlow> flow;
  std::optional<std::string> arm;
  std::optional<NopayMode> mode;
  std::int64_t sessionNo = 1;
  std::optional<time::WallTime> serverNow;
  std::optional<time::WallTime> startedAt;
  std::optional<time::WallTime> connectedAt;
  std::optional<time::WallTime> expiresAt;
  std::optional<std::int64_t> remainingS;
  std::int64_t allowedS = 0;
  std::int64_t usedS = 0;
  std::int64_t capS = 1800;
  bool paused = false;
  std::optional<time::WallTime> pauseUntil;
  std::int64_t pauseUsedS = 0;
  std::shared_ptr<const NopayRouteNode> entry;
  std::shared_ptr<const NopayRouteNode> exit;
  std::optional<std::string> entryCountry;
  std::optional<std::string> directCountry;
  bool ruDirect = false;
  std::int64_t switchesLeft = 2;
  bool switchesUnlimited = false;
  bool linked = false;
  bool bonusGranted = false;
  bool bonusAvailable = false;
  std::optional<NopayEndReason> endReason;
  bool endedUnseen = false;
  bool leaseSynced = true;
  std::shared_ptr<const Carryover> carryover;
  std::optional<NopayIpv6State> ipv6;
  // Kept only when the member is a boolean.
  std::optional<bool> hasActiveService;
  bool kept = false;
  std::optional<NopayPairSwitchRef> pairSwitch;

  static TrialStatus fromJson(const json::Json& object);
};

}  // namespace korvel::app
