#pragma once

// InboxSync: refreshes the announcements and the server notifications, then the
// application badge. The inbox's sources come with its own screens; until then a refresh
// has nothing to fetch and completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class InboxSync {
 public:
  static toolkit::async::Future<void> refresh() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
