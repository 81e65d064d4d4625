#include "app/services/quality/speed_test_gate.h"

namespace korvel::app {

namespace {
int gOpenBestLocation = 0;
}  // namespace

void SpeedTestGate::enterBestLocation() { ++gOpenBestLocation; }

void SpeedTestGate::leaveBestLocation() {
  if (gOpenBestLocation > 0) --gOpenBestLocation;
}

int SpeedTestGate::openBestLocationCount() { return gOpenBestLocation; }

void SpeedTestGate::reset() { gOpenBestLocation = 0; }

}  // namespace korvel::app
