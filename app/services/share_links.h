#pragma once

// ShareLinks: the application's link router. Until the routes exist, start() completes at
// once and so does its start-up completion (no launch link is handled).

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ShareLinks {
 public:
  static ShareLinks& instance() {
    static auto* links = new ShareLinks;
    return *links;
  }
  toolkit::async::Future<void> start() {
    if (!_started.valid()) _started = toolkit::async::makeReadyFuture();
    return _started;
  }
  // Completes once start() has handled the launch link.
  toolkit::async::Future<void> startupCompletion() {
    return _started.valid() ? _started : start();
  }

 private:
  toolkit::async::Future<void> _started;
};

}  // namespace korvel::app
