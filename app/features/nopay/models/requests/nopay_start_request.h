#pragma once

// NopayStartRequest: the body of POST /nopay/start, filled by the controller from the offer,
// the client info, the race winner and the other-VPN detection. toJson writes the members in
// the backend's order and applies the wire limits itself (platform 16 bytes, OS and app
// version 32 bytes, the app version without its "+build" part, install word 16 bytes), so a
// caller hands in the values as it has them.
//
//   NopayStartRequest request{.attemptId = events.attemptId(), .offerId = offer.id, ...};
//   api.start(request);

#include <cstdint>
#include <optional>
#include <string>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/enums/nopay_via.h"
#include "lib/json/json.h"

namespace korvel::app {

// {"detected": ..., "kind": the kind when detected, else null}.
struct NopayOtherVpn {
  bool detected = false;
  std::optional<std::string> kind;

  json::Json toJson() const;
};

// The price the user was shown before starting; every member is written, null when absent.
struct NopayPriceShown {
  std::optional<std::string> currency;
  std::optional<std::string> one;
  std::optional<std::string> pair;
  // "gateway", "store" or "none".
  std::optional<std::string> route;
  std::optional<bool> trialAvailable;
  std::optional<bool> pairShown;
  std::optional<std::string> storePriceOne;
  std::optional<std::string> storePricePair;

  json::Json toJson() const;
};

struct NopayStartRequest {
  std::string attemptId;
  std::string offerId;
  std::string platform = "windows";
  std::string osVersion;
  // The client info's version, "+build" included; the body carries the part before "+".
  std::string appVersion;
  std::int64_t build = 0;
  std::string installChannel;
  // The controller's network word; written through NopayNetwork::forStart.
  std::optional<std::string> networkType;
  std::string lang;
  NopayVia apiVia = NopayVia::primary;
  NopayOtherVpn otherVpn;
  std::optional<NopayFlow> flow;
  NopayPriceShown priceShown;

  json::Json toJson() const;
};

}  // namespace korvel::app
