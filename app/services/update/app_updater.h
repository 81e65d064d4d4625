#pragma once

// AppUpdater: update checks. Until the updater exists, start() only marks it started; no
// check is scheduled.

namespace korvel::app {

class AppUpdater {
 public:
  static void start() { flag() = true; }
  static bool started() { return flag(); }

 private:
  static bool& flag() {
    static bool started = false;
    return started;
  }
};

}  // namespace korvel::app
