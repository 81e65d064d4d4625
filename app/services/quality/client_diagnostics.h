#pragma once

// ClientDiagnostics: the client's diagnostic records. What exists so far: lifecycle
// tracking (marks itself installed), recording an event (written to the debug log with its
// properties, since nothing is sent yet), the hand-over before exit (nothing is buffered,
// so it completes at once) and running work as background work (runs it unchanged).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/log/log.h"

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ClientDiagnostics {
 public:
  // Once; later calls do nothing.
  static void installLifecycleTracking() { lifecycleTracked() = true; }
  static bool lifecycleTrackingInstalled() { return lifecycleTracked(); }

  static void record(const std::string& name, const std::vector<std::pair<std::string, std::string>>& properties) {
    std::string line = name;
    for (const auto& [key, value] : properties) line += " " + key + "=" + value;
    log::debug("diagnostics", line);
  }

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
