#pragma once

// NopayReturnWindow: the time after an ended test drive in which the tested route can still
// be taken. An absent window is a closed one.
//
//   if (offer.returnWindow.actionable()) showReturnCard(*offer.returnWindow.exit);

#include <cstdint>
#include <optional>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayReturnWindow {
  bool open = false;
  std::optional<time::WallTime> endedAt;
  std::optional<std::int64_t> usedS;
  std::optional<NopayMode> mode;
  std::optional<NopayRouteNode> exit;
  std::optional<NopayRouteNode> entry;
  bool bonusAvailable = false;
  std::optional<time::WallTime> closesAt;

  // Open, with an exit that names something: a cid, a country, a city name or a label.
  bool actionable() const;

  // A member of another type counts as absent.
  static NopayReturnWindow fromJson(const json::Json& value);
  // "open", then "ended_at", "used_s", "mode", "exit", "entry" each only when present, then
  // "bonus_available", then "closes_at" only when present.
  json::Json toJson() const;

  friend bool operator==(const NopayReturnWindow&, const NopayReturnWindow&) = default;
};

}  // namespace korvel::app
