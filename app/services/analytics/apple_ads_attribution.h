#pragma once

// AppleAdsAttribution: the store-ads attribution report; there is none on this platform,
// so the report completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AppleAdsAttribution {
 public:
  static toolkit::async::Future<void> reportIfSignedIn() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
