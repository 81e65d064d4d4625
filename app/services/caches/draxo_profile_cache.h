#pragma once

// DraxoProfileCache: the sealed cache of Draxo profiles. Until the profiles are stored there
// are no plain files to reseal, so the migration completes at once, there is no cached
// profile to invalidate, and no offline copy to load.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

// The offline copy of a service's cached profile: the token owner it was stored for and the
// signed envelope text.
struct DraxoOfflineProfile {
  std::string owner;
  std::string envelope;
};

class DraxoProfileCache {
 public:
  // The offline copy of the service's cached profile; none while nothing is cached.
  static toolkit::async::Future<std::optional<DraxoOfflineProfile>> loadOffline(const std::string& serviceId) {
    (void)serviceId;
    return toolkit::async::makeReadyFuture(std::optional<DraxoOfflineProfile>());
  }
  static toolkit::async::Future<void> resealPlainFiles() { return toolkit::async::makeReadyFuture(); }
  // Drops the service's cached profile (keeping its offline copy with keepOffline) while the
  // test, when given, answers true.
  static toolkit::async::Future<void> invalidate(const std::string& serviceId, std::function<bool()> isCurrent = nullptr,
                                                 bool keepOffline = false) {
    (void)serviceId;
    (void)isCurrent;
    (void)keepOffline;
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace korvel::app
