#pragma once

// SpeedTestScheduler: scheduled speed tests. Speed tests are not enabled yet; install marks
// the scheduler installed and listens to nothing, and a connected tunnel arms nothing.

#include <string>

#include "app/utils/install_once.h"

namespace korvel::app {

class SpeedTestScheduler : public InstallOnce<SpeedTestScheduler> {
 public:
  // A tunnel of the service came up with the protocol (its backend name).
  static void onConnected(const std::string& serviceId, const std::string& protocol) {
    (void)serviceId;
    (void)protocol;
  }
};

}  // namespace korvel::app
