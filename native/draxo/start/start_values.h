#pragma once

// What the latest tunnel start left for the status and metrics texts: the feature grant's
// rejection, the diagnostic mode, the carrier plan, why protocol 2 is not in use, and the
// switches the start read. The latest start overwrites every value; readers take copies.
// The protocol-1 force switch is set by the engine before each start.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "native/draxo/pools/plan/carrier_plan.h"

namespace korvel::core::start {

struct StartValues {
  std::string featureError;    // empty when the grant was accepted or absent
  std::string currentMode;     // empty unless "v2" was granted; else "auto", "d1" or "d2"
  std::shared_ptr<pools::carrierPlan> currentPlan;
  std::string draxo2Fallback;  // empty when protocol 2 carries the tunnel or was not granted
  bool forceDraxo1 = false;
  bool hybridBulkLearn = false;
  bool pipelinedAuthRequested = false;
};

// A copy of the process's values.
StartValues latestStart();
// Changes the process's values under their lock.
void updateLatestStart(const std::function<void(StartValues&)>& change);

// The protocol-1 force switch of the next start.
void setForceDraxo1(bool force);
bool forceDraxo1();

}  // namespace korvel::core::start
