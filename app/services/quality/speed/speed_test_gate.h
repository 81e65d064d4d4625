#pragma once

// SpeedTestGate: holds the automatic speed test off while best-location checks run. Every
// best-location measurement enters the gate and leaves it on its way out; while the count
// of those open is above zero, the speed-test scheduler claims no new test, and a test it
// runs is cancelled when a measurement begins.
//
//   SpeedTestGate::enterBestLocation();
//   ... measure ...
//   SpeedTestGate::leaveBestLocation();      // never lowers the count below zero
//   if (SpeedTestGate::holdsOffAutomaticTests()) ...
//
// Process-wide; used on the app's event loop.

#include <functional>

namespace korvel::app {

class SpeedTestGate {
 public:
  // Entering also calls the cancel hook (the speed-test scheduler stops the test it runs).
  static void enterBestLocation();
  static void leaveBestLocation();
  static int openBestLocationCount();
  static bool holdsOffAutomaticTests() { return openBestLocationCount() > 0; }
  // Called at every enterBestLocation; the scheduler's install sets it.
  static void setCancelHook(std::function<void()> hook);
  // Back to zero (a new test world); the hook stays.
  static void reset();
};

}  // namespace korvel::app
