/*
 * Keeps one process-wide count of open best-location measurements and one hook that runs whenever
 * another begins; neither is locked.
 */
#include "app/services/quality/speed/speed_test_gate.h"

#include <utility>

namespace korvel::app {

namespace {
int gOpenBestLocation = 0;

// Allocated once and not freed, so the hook stays usable while other statics are destroyed at
// exit.
std::function<void()>& cancelHook() {
  static std::function<void()>* hook = new std::function<void()>();
  return *hook;
}
}  // namespace

void SpeedTestGate::enterBestLocation() {
  // Raised before the hook runs, so the hook already finds automatic tests held off.
  ++gOpenBestLocation;
  if (cancelHook()) cancelHook()();
}

void SpeedTestGate::setCancelHook(std::function<void()> hook) { cancelHook() = std::move(hook); }

void SpeedTestGate::leaveBestLocation() {
  if (gOpenBestLocation > 0) --gOpenBestLocation;
}

int SpeedTestGate::openBestLocationCount() { return gOpenBestLocation; }

void SpeedTestGate::reset() { gOpenBestLocation = 0; }

}  // namespace korvel::app
