#pragma once

// IncomingSpeedLimits: the process-wide memory of the speed limits that the owners of the
// shares this account receives have set, keyed by share id. `limits` holds only the shares
// that have a limit (a general one, or at least one per service) and is replaced as a whole
// by each load, notifying its listeners; signing out does not clear it.
//
//   IncomingSpeedLimits::refresh();                     // loads at most every 300 s
//   std::optional<SpeedLimitValue> v = IncomingSpeedLimits::of(share, "42");
//   IncomingSpeedLimits::take(sharesThePageLoaded);     // publishes a list loaded elsewhere
//
// Static members only; runs on the app's event loop.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "app/models/service_share.h"
#include "app/models/speed_limit.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class IncomingSpeedLimits {
 public:
  static constexpr time::Duration kFreshFor = std::chrono::seconds(300);

  // Share id -> the share, for the shares with a limit.
  static toolkit::async::ValueNotifier<std::map<std::int64_t, IncomingShare>>& limits();

  // Completes when the limits are current: at once while signed out or within kFreshFor of
  // the last successful load; otherwise with the load in flight, or a new one. A load whose
  // answer is a failure, or that the account changed under, leaves the limits and the
  // freshness as they were.
  static toolkit::async::Future<void> refresh();

  // Stamps the time and publishes the shares' limits (a later share with the same id wins).
  static void take(const std::vector<IncomingShare>& shares);

  // The limit of the service in the share; none for a share id of 0 or less and for a share
  // without a limit.
  static std::optional<SpeedLimitValue> of(std::int64_t shareId, std::string_view serviceId);

  // The wall clock of the freshness stamp; null: the system clock.
  static void setClock(const time::Clock* clock);
  // Forgets the limits, the stamp and the load in flight (a new world in tests).
  static void reset();
};

}  // namespace korvel::app
