#pragma once

// AppUpdater: update checks. Until the updater exists, start() only marks it started and no
// check is scheduled; a check the user asks for (the tray's menu) has nothing to check with
// and does nothing.

namespace korvel::app {

// What started an update check.
enum class UpdateTrigger { schedule, menu };

class AppUpdater {
 public:
  static void start() { flag() = true; }
  static bool started() { return flag(); }

  // A user-visible check (checking, then an offer, up to date or an error) unless a
  // download or an install runs.
  static void check(UpdateTrigger trigger) { (void)trigger; }

 private:
  static bool& flag() {
    static bool started = false;
    return started;
  }
};

}  // namespace korvel::app
