#pragma once

// ClientDiagnostics: the client's diagnostic records. What exists so far: lifecycle
// tracking (marks itself installed), the hand-over before exit (nothing is buffered yet, so
// it completes at once) and running work as background work (runs it unchanged).

#include <functional>
#include <utility>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ClientDiagnostics {
 public:
  // Once; later calls do nothing.
  static void installLifecycleTracking() { lifecycleTracked() = true; }
  static bool lifecycleTrackingInstalled() { return lifecycleTracked(); }

  static toolkit::async::Future<void> handOverBeforeExit() { return toolkit::async::makeReadyFuture(); }

  template <class Work>
  static auto background(Work&& work) {
    return std::forward<Work>(work)();
  }

 private:
  static bool& lifecycleTracked() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
