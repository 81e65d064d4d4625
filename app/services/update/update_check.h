#pragma once

// UpdateCheck: whether this copy checks for updates. False while update checks are
// switched off or the install channel cannot be read; until the updater exists there are no
// update checks, so it answers false.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class UpdateCheck {
 public:
  static toolkit::async::Future<bool> isSupported() { return toolkit::async::makeReadyFuture(false); }
};

}  // namespace korvel::app
