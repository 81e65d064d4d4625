#pragma once

// SpeedTestScheduler: scheduled speed tests. Speed tests are not enabled yet; install marks
// the scheduler installed and listens to nothing.

#include "app/utils/install_once.h"

namespace korvel::app {

class SpeedTestScheduler : public InstallOnce<SpeedTestScheduler> {};

}  // namespace korvel::app
