#pragma once

// SpeedTestGate: holds the automatic speed test off while best-location checks run. Every
// best-location measurement enters the gate and leaves it on its way out; while the count
// of those open is above zero, the automatic speed-test scheduler claims no new test.
//
//   SpeedTestGate::enterBestLocation();
//   ... measure ...
//   SpeedTestGate::leaveBestLocation();      // never lowers the count below zero
//   if (SpeedTestGate::holdsOffAutomaticTests()) ...
//
// Process-wide; used on the app's event loop.

namespace korvel::app {

class SpeedTestGate {
 public:
  static void enterBestLocation();
  static void leaveBestLocation();
  static int openBestLocationCount();
  static bool holdsOffAutomaticTests() { return openBestLocationCount() > 0; }
  // Back to zero (a new test world).
  static void reset();
};

}  // namespace korvel::app
