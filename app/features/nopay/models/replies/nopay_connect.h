#pragma once

// NopayConnect: the reply of POST /nopay/connect (and, whole, the "connect" of a switch
// reply): the signed tunnel envelope for the route, its lease and the route's two ends.
//
//   NopayConnect connect = NopayConnect::fromJson(data);   // request_id and envelope required

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "lib/json/json.h"

namespace korvel::app {

// A route's two ends; the empty route has neither.
struct NopayRoute {
  std::shared_ptr<const NopayRouteNode> entry;
  std::shared_ptr<const NopayRouteNode> exit;

  // None, or anything but an object, gives the empty route.
  static NopayRoute fromJson(const json::Json* object);
};

struct NopayConnect {
  std::string requestId;
  std::int64_t attemptNo = 1;
  NopayMode mode = NopayMode::single;
  bool prepared = false;
  // Never null.
  std::shared_ptr<const NopayEnvelope> envelope;
  std::int64_t leaseS = 90;
  NopayRoute route;
  bool ruDirect = false;
  std::optional<TrialStatus> status;
  std::optional<NopayIpv6State> ipv6;

  static NopayConnect fromJson(const json::Json& object);
};

// The reply of POST /nopay/switch: the new route's connect record (read from the whole data
// object) and what changed.
struct NopaySwitchResult {
  NopayConnect connect;
  bool reconnectRequired = true;
  std::optional<std::string> from;
  std::optional<std::string> to;

  static NopaySwitchResult fromJson(const json::Json& object);
};

}  // namespace korvel::app
