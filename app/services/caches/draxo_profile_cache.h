#pragma once

// DraxoProfileCache: the sealed cache of Draxo profiles. Until the profiles are stored there
// are no plain files to reseal, so the migration completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoProfileCache {
 public:
  static toolkit::async::Future<void> resealPlainFiles() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
