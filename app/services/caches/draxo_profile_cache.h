#pragma once

// DraxoProfileCache: the sealed cache of Draxo profiles. Until the profiles are stored there
// are no plain files to reseal, so the migration completes at once, and there is no cached
// profile to invalidate.

#include <functional>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoProfileCache {
 public:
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
