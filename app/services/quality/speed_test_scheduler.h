#pragma once

// SpeedTestScheduler: scheduled speed tests. Speed tests are not enabled yet; install marks
// the scheduler installed and listens to nothing.

namespace korvel::app {

class SpeedTestScheduler {
 public:
  static void install() { flag() = true; }
  static bool installed() { return flag(); }

 private:
  static bool& flag() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
