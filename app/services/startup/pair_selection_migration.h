#pragma once

// PairSelectionMigration: moves the paired-entry selection of older versions to its current
// form. There is nothing to move yet; the one load completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PairSelectionMigration {
 public:
  static toolkit::async::Future<void> load() {
    static const toolkit::async::Future<void> loaded = toolkit::async::makeReadyFuture();
    return loaded;
  }
};

}  // namespace korvel::app
